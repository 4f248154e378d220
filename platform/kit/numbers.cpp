// Reading numbers: ASCII digits, full-width digits and Chinese numerals.
#include <charconv>
#include <limits>
#include <optional>

#include "characters.h"

using namespace kit;

namespace {

struct Numeral {
  std::u32string_view forms;  // everyday and financial, simplified and traditional
  uint32_t value;
};

constexpr Numeral kChineseNumerals[] = {
    {U"零〇", 0},  {U"一壹", 1},   {U"二两兩贰貳", 2}, {U"三叁參", 3},    {U"四肆", 4},
    {U"五伍", 5},  {U"六陆陸", 6}, {U"七柒", 7},       {U"八捌", 8},      {U"九玖", 9},
    {U"十拾", 10}, {U"百佰", 100}, {U"千仟", 1000},    {U"万萬", 10'000}, {U"亿億", 100'000'000}};
constexpr uint32_t kTen = 10;
constexpr uint32_t kMyriad = 10'000;

std::optional<uint32_t> ArabicDigit(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= U'０' && c <= U'９') return c - U'０';
  return std::nullopt;
}

std::optional<uint32_t> ChineseNumeral(char32_t c) {
  for (const Numeral& numeral : kChineseNumerals) {
    if (numeral.forms.find(c) != numeral.forms.npos) return numeral.value;
  }
  return std::nullopt;
}

std::optional<uint32_t> ChineseDigit(char32_t c) {
  const std::optional<uint32_t> value = ChineseNumeral(c);
  return value && *value < kTen ? value : std::nullopt;
}

// One way of writing digits and the point between them.
struct Script {
  std::optional<uint32_t> (*digit)(char32_t);
  std::u32string_view points;
};
constexpr Script kArabic{ArabicDigit, U".．"};
constexpr Script kChinese{ChineseDigit, U"点點"};

struct Reader {
  char32_t Peek() const { return DecodeFirst(rest.data(), std::ssize(rest), charset); }
  void Skip() { TakeCharacter(rest, charset); }

  std::string_view rest;
  int32_t charset;
};

// The number in ASCII, which the standard library turns into the nearest double. What does not fit
// is beyond a double's range or its precision.
struct Decimal {
  void Add(char c) {
    if (length < std::size(text)) text[length++] = c;
  }

  char text[std::numeric_limits<double>::max_exponent10 + 32];
  size_t length = 0;
};

void ReadDigits(Reader& reader, const Script& script, Decimal& decimal) {
  for (; const std::optional<uint32_t> digit = script.digit(reader.Peek()); reader.Skip()) {
    if (decimal.length == 1 && decimal.text[0] == '0') decimal.length = 0;
    decimal.Add(static_cast<char>('0' + *digit));
  }
}

void ReadFraction(Reader& reader, const Script& script, Decimal& decimal) {
  if (script.points.find(reader.Peek()) == script.points.npos) return;
  Reader after_point = reader;
  after_point.Skip();
  if (!script.digit(after_point.Peek())) return;
  decimal.Add('.');
  reader = after_point;
  ReadDigits(reader, script, decimal);
}

// A sum of digits times units, as in 一万二千零五. Of the units only ten may lack its digit.
struct UnitSum {
  uint64_t total = 0;       // up to the last 万 or 亿
  uint64_t group = 0;       // the tens, hundreds and thousands since
  uint32_t digit = 0;       // waits for its unit
  uint32_t last_unit = 0;   // 0 before the first
  uint32_t last_large = 0;  // the last 万 or 亿
  bool after_zero = false;
};

// False when the numeral cannot go on the sum.
bool AddNumeral(UnitSum& sum, uint32_t value) {
  if (value < kTen) {
    if (sum.digit != 0) return false;
    sum.digit = value;
    sum.after_zero |= value == 0;
    return true;
  }
  if (value < kMyriad) {
    if ((sum.digit == 0 && value != kTen) || (sum.group > 0 && value >= sum.last_unit))
      return false;
    sum.group += uint64_t{sum.digit == 0 ? 1 : sum.digit} * value;
  } else {
    const uint64_t part = sum.group + sum.digit;
    const bool scales_all = value > sum.last_large;  // 三万亿, as against 三亿五万
    if (value == sum.last_large || (scales_all ? sum.total + part : part) == 0 ||
        (scales_all && sum.total >= value)) {
      return false;
    }
    sum.total = scales_all ? (sum.total + part) * value : sum.total + part * value;
    sum.group = 0;
    sum.last_large = value;
  }
  sum.digit = 0;
  sum.last_unit = value;
  sum.after_zero = false;
  return true;
}

void ReadChineseWhole(Reader& reader, Decimal& decimal) {
  UnitSum sum;
  Reader ahead = reader;
  for (; const std::optional<uint32_t> value = ChineseNumeral(ahead.Peek()); ahead.Skip()) {
    if (!AddNumeral(sum, *value)) break;
  }
  // Without units the digits stand by position, as in 二〇二五.
  if (sum.last_unit == 0) return ReadDigits(reader, kChinese, decimal);
  // A last digit directly after a unit takes the next smaller one: 一百五 is 150.
  const uint64_t last = uint64_t{sum.digit} * (sum.after_zero ? 1 : sum.last_unit / kTen);
  const char* end =
      std::to_chars(decimal.text, std::end(decimal.text), sum.total + sum.group + last).ptr;
  decimal.length = static_cast<size_t>(end - decimal.text);
  reader = ahead;
}

Decimal ReadNumber(Reader& reader) {
  Decimal decimal;
  if (ChineseNumeral(reader.Peek())) {
    ReadChineseWhole(reader, decimal);
    if (decimal.length > 0) ReadFraction(reader, kChinese, decimal);
  } else {
    ReadDigits(reader, kArabic, decimal);
    ReadFraction(reader, kArabic, decimal);
  }
  return decimal;
}

}  // namespace

size_t Y_GetDigitalValue(const char* text, ptrdiff_t length, uint32_t low, uint32_t high,
                         uint32_t* value) {
  uint64_t sum = 0;
  ptrdiff_t digits = 0;
  for (; digits != length && IsAsciiDigit(text[digits]); ++digits) {
    sum = sum * kTen + static_cast<uint32_t>(text[digits] - '0');
    if (sum > high) return 0;
  }
  if (digits == 0 || sum < low) return 0;
  *value = static_cast<uint32_t>(sum);
  return static_cast<size_t>(digits);
}

size_t Y_GetGeneralValue(const char* text, ptrdiff_t length, int32_t charset, uint64_t* whole,
                         double* value) {
  const std::string_view all = Text(text, length);
  Reader reader{all, charset};
  const Decimal decimal = ReadNumber(reader);
  if (decimal.length == 0) return 0;

  // A part that is too large for its type takes the type's largest value.
  const char* end = decimal.text + decimal.length;
  *whole = 0;
  if (std::from_chars(decimal.text, end, *whole).ec == std::errc::result_out_of_range) {
    *whole = UINT64_MAX;
  }
  if (std::from_chars(decimal.text, end, *value).ec != std::errc{}) {
    *value = *whole == 0 ? 0 : std::numeric_limits<double>::max();
  }
  return all.size() - reader.rest.size();
}

int Y_IsNumberStr(const char* text, ptrdiff_t length, int32_t charset) {
  Reader reader{Text(text, length), charset};
  return ReadNumber(reader).length > 0 && reader.rest.empty();
}
