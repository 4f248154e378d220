// A column may index a word a second time with a mark behind it, which tells how it was written.
#pragma once

#include <string_view>

namespace kvo {

inline constexpr std::string_view kPlainForm = "";
inline constexpr std::string_view kFirstForm = "\x01";
inline constexpr std::string_view kSecondForm = "\x02";

// The values of a column's `marked_forms`, by what a word that has such forms is searched as.
enum class MarkedForms : uint8_t {
  kNone = 0,
  kOnRequest = 1,
  kFirst = 2,
  kPlainOrFirst = 3,
  kEitherOrSecond = 4,
};

// The mark at the end of an index word.
inline std::string_view FormOf(std::string_view word) {
  if (word.ends_with(kFirstForm)) return kFirstForm;
  return word.ends_with(kSecondForm) ? kSecondForm : kPlainForm;
}

}  // namespace kvo
