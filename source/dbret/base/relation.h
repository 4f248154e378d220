#pragma once

#include <cstdint>

namespace kvo {

enum class Relation : uint8_t {
  kNone = 0,
  kEqual = 1,
  kNotEqual = 2,
  kLess = 3,
  kLessEqual = 4,
  kGreater = 5,
  kGreaterEqual = 6,
};

// Whether `left relation right`. Without a relation nothing is asked, so it holds.
template <typename T>
constexpr bool Holds(const T& left, Relation relation, const T& right) {
  switch (relation) {
    case Relation::kEqual:
      return left == right;
    case Relation::kNotEqual:
      return left != right;
    case Relation::kLess:
      return left < right;
    case Relation::kLessEqual:
      return left <= right;
    case Relation::kGreater:
      return left > right;
    case Relation::kGreaterEqual:
      return left >= right;
    case Relation::kNone:
      break;
  }
  return true;
}

// Whether two relations on one attribute narrow each other down instead of contradicting: a bound
// from below and one from above, or anything beside an exclusion. Equality says all there is.
constexpr bool RelationsComplement(Relation a, Relation b) {
  const auto is_upper = [](Relation r) {
    return r == Relation::kLess || r == Relation::kLessEqual;
  };
  const auto is_lower = [](Relation r) {
    return r == Relation::kGreater || r == Relation::kGreaterEqual;
  };
  if (a == Relation::kEqual || b == Relation::kEqual) return false;
  return a == Relation::kNotEqual || b == Relation::kNotEqual || (is_upper(a) && is_lower(b)) ||
         (is_lower(a) && is_upper(b));
}

}  // namespace kvo
