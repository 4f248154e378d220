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

}  // namespace kvo
