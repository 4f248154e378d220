// Dates, from text to key and back.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "text/value_text.h"

namespace kernel {
namespace {

struct DatePart {
  std::string_view separators;  // one of them stands before the part; the first is printed
  // The most digits accepted when reading, and the exact width when printing.
  size_t digits;
  uint32_t low;
  uint32_t high;
};

constexpr DatePart kParts[] = {{"", 4, 0, 9999}, {".-/", 2, 1, 12}, {".-/", 2, 1, 31},
                               {" T", 2, 0, 23}, {":", 2, 0, 59},   {":", 2, 0, 59}};
constexpr int kDayParts = 3;
constexpr int kAllParts = 6;
using DateParts = std::array<uint32_t, kAllParts>;

// The highest year, 9999, is 0x270F, so the top bit of a key's first byte is never needed for the
// year. Composing clears it and decomposing ignores it.
constexpr uint8_t kKeyFreeBit = 0x80;
constexpr int kFirstClockYear = 1900;

tagYKS_Date DateOf(const DateParts& parts) {
  return {static_cast<uint16_t>(parts[0]), static_cast<uint8_t>(parts[1]),
          static_cast<uint8_t>(parts[2]),  static_cast<uint8_t>(parts[3]),
          static_cast<uint8_t>(parts[4]),  static_cast<uint8_t>(parts[5])};
}

// May hold a day that does not exist; callers that take unchecked parts must ask ok().
std::chrono::year_month_day CalendarDay(const DateParts& parts) {
  return {std::chrono::year(static_cast<int>(parts[0])), std::chrono::month(parts[1]),
          std::chrono::day(parts[2])};
}

void SkipBlanks(std::string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
}

// Answers the number of digits taken.
size_t TakeNumber(std::string_view& text, uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number that is missing or too large for 32 bits counts as no digits, and then the text is
  // left as it was.
  const size_t digits = error == std::errc() ? static_cast<size_t>(end - text.data()) : 0;
  text.remove_prefix(digits);
  return digits;
}

// Answers how many parts were read, or 0 for a bad date. The text may end after any part: "2024"
// gives 1 and "2024-3" gives 2.
int ParseWrittenDate(std::string_view text, DateParts& parts) {
  int count = 0;
  for (const DatePart& part : kParts) {
    if (text.empty()) break;
    if (count > 0) {
      if (part.separators.find(text[0]) == text.npos) return 0;
      text.remove_prefix(1);
      SkipBlanks(text);
    }
    uint32_t& value = parts[static_cast<size_t>(count++)];
    const size_t digits = TakeNumber(text, value);
    if (digits == 0 || digits > part.digits || value < part.low || value > part.high) return 0;
  }
  // The ranges in kParts let 31 days into every month, so a full day is also checked against the
  // calendar: 2023-02-29 fails and 2024-02-29 passes. With fewer parts the day is still 0, which
  // the calendar would refuse.
  return text.empty() && (count < kDayParts || CalendarDay(parts).ok()) ? count : 0;
}

// Reads "(-3)", or nothing, which is 0.
std::optional<int64_t> ParseOffset(std::string_view text) {
  SkipBlanks(text);
  if (text.empty()) return 0;
  if (!text.starts_with('(')) return std::nullopt;
  text.remove_prefix(1);
  SkipBlanks(text);
  const bool is_negative = TakeSign(text);
  SkipBlanks(text);
  uint32_t amount = 0;
  if (TakeNumber(text, amount) == 0) return std::nullopt;
  SkipBlanks(text);
  if (text != ")") return std::nullopt;
  // Widened before the sign is applied, since the amount may be up to 4294967295.
  return is_negative ? -int64_t{amount} : int64_t{amount};
}

// The local time so many seconds from now.
int TimeFromNow(int64_t seconds, DateParts& parts) {
  tm local{};
  if (!y_localtime(y_time() + seconds, &local)) return 0;
  const int fields[] = {local.tm_year + kFirstClockYear,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec};
  std::copy(std::begin(fields), std::end(fields), parts.begin());
  return kAllParts;
}

// Counts in calendar days, which are not all of the same length.
int DayFromToday(int64_t days, DateParts& parts) {
  // Wide enough to cross all years from 0 to 9999, yet small enough that the sum below stays
  // within the years that chrono can hold.
  constexpr int64_t kMostDays = 10000 * 366;
  if (days < -kMostDays || days > kMostDays || TimeFromNow(0, parts) == 0) return 0;
  // Going through a plain count of days carries over month and year ends: one day after January 31
  // is February 1.
  const std::chrono::year_month_day day =
      std::chrono::sys_days(CalendarDay(parts)) + std::chrono::days(days);
  // The parts not listed become 0, which drops the time of day that TimeFromNow filled in.
  parts = {static_cast<uint32_t>(static_cast<int>(day.year())), static_cast<unsigned>(day.month()),
           static_cast<unsigned>(day.day())};
  // A year below 0 has become a huge unsigned number, so this one comparison refuses both ends.
  return parts[0] <= kParts[0].high ? kDayParts : 0;
}

int ParseDateParts(std::string_view text, DateParts& parts) {
  constexpr size_t kKeywordLength = 5;
  if (!text.starts_with('$')) return ParseWrittenDate(text, parts);
  if (text.size() < kKeywordLength) return 0;
  // The same syntax serves both keywords, but the unit differs: "$DATE(-3)" is three days ago and
  // "$TIME(-3)" three seconds ago.
  const std::optional<int64_t> offset = ParseOffset(text.substr(kKeywordLength));
  if (!offset) return 0;
  if (YSTRNCMPI(text.data(), "$DATE", kKeywordLength) == 0) return DayFromToday(*offset, parts);
  if (YSTRNCMPI(text.data(), "$TIME", kKeywordLength) == 0) return TimeFromNow(*offset, parts);
  return 0;
}

// Midnight cannot be told from a date without a time, so 2024-03-05 00:00:00 prints as
// "2024.03.05".
int PrintedParts(const tagYKS_Date& date) {
  if (date.hour != 0 || date.minute != 0 || date.second != 0) return kAllParts;
  if (date.day != 0) return kDayParts;
  return date.month != 0 ? 2 : 1;
}

}  // namespace
}  // namespace kernel

// Answers the number of parts given, with the others set to 0. On failure it answers 0 and leaves
// the date untouched.
int YKF_ParseDate(const char* text, int32_t charset, tagYKS_Date* date) {
  char buffer[YKS_VALUE_TEXT_SIZE];
  kernel::DateParts parts{};
  const std::optional<std::string_view> narrow = kernel::NarrowValueText(text, charset, buffer);
  const int count = narrow ? kernel::ParseDateParts(*narrow, parts) : 0;
  if (count == 0) return kernel::FailOnValue(YKE_BAD_DATE, text, charset);
  *date = kernel::DateOf(parts);
  return count;
}

size_t YKF_PrintDate(char text[YKS_VALUE_TEXT_SIZE], const tagYKS_Date* date) {
  const kernel::DateParts parts = {date->year, date->month,  date->day,
                                   date->hour, date->minute, date->second};
  size_t length = 0;
  for (int i = 0, count = kernel::PrintedParts(*date); i < count; ++i) {
    const kernel::DatePart& part = kernel::kParts[i];
    if (i > 0) text[length++] = part.separators[0];
    uint32_t value = parts[static_cast<size_t>(i)];
    // Fills the digits from the right, so that short values get leading zeros: month 3 becomes
    // "03". The full form takes 19 characters and the ending zero.
    for (size_t digit = part.digits; digit-- > 0; value /= 10) {
      text[length + digit] = static_cast<char>('0' + value % 10);
    }
    length += part.digits;
  }
  text[length] = '\0';
  return length;
}

// The most significant byte comes first, so comparing keys with memcmp, as IsOlder does, orders
// them by time. The year 2024 is stored as 07 E8.
void YKF_ComposeDate(uint8_t key[YKS_DATE_SIZE], const tagYKS_Date* date) {
  key[0] = static_cast<uint8_t>(date->year >> 8 & ~kernel::kKeyFreeBit);
  key[1] = static_cast<uint8_t>(date->year);
  key[2] = date->month;
  key[3] = date->day;
  key[4] = date->hour;
  key[5] = date->minute;
  key[6] = date->second;
}

void YKF_DecomposeDate(tagYKS_Date* date, const uint8_t key[YKS_DATE_SIZE]) {
  const auto year = static_cast<uint16_t>((key[0] & ~kernel::kKeyFreeBit) << 8 | key[1]);
  *date = {year, key[2], key[3], key[4], key[5], key[6]};
}
