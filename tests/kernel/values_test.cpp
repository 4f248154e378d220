// Numbers, dates and their keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kvokernel.h"

namespace {

using Key = std::array<uint8_t, YKS_BCD32_SIZE>;

constexpr char kRefused[] = "refused";

// Carries text to a key and back to text. Only YKE_BAD_NUMBER counts as a refusal, so a failure
// for some other reason does not pass for one.
std::string Reprinted(const char* text, uint8_t type) {
  Key key;
  char printed[YKS_VALUE_TEXT_SIZE];
  if (YKF_InputNumber(key.data(), text, type, Y_CHARSET_UTF8) == 0) {
    return Y_GetLastError() == YKE_BAD_NUMBER ? kRefused : "another error";
  }
  return {printed, YKF_PrintNumber(printed, key.data(), type)};
}

TEST(Numbers, ReadBackInTheirShortestForm) {
  // Most refusals sit just past a limit: 2147483648 is one over the largest int32,
  // 18446744073709551617 would wrap round to 1 in 64 bits, 1e39 exceeds a float, and a BCD32 of 36
  // digits is kept where one of 37 is refused. Full-width digits are read as plain ones, zero
  // loses its sign, and 1e300 prints as 301 digits, without an exponent.
  const struct {
    uint8_t type;
    const char* text;
    std::string printed;
  } kCases[] = {
      {YKS_KEY_INT32, " +0012 ", "12"},
      {YKS_KEY_INT32, "－１２", "-12"},
      {YKS_KEY_INT32, "1.50e3", "1500"},
      {YKS_KEY_INT32, "2147483647", "2147483647"},
      {YKS_KEY_INT32, "2147483648", kRefused},
      {YKS_KEY_INT32, "-2147483648", kRefused},  // its key is that of no value
      {YKS_KEY_INT32, "3.5", kRefused},
      {YKS_KEY_LARGE, "-9223372036854775807", "-9223372036854775807"},
      {YKS_KEY_LARGE, "18446744073709551617", kRefused},
      {YKS_KEY_FLOAT, "0.1", "0.1"},
      {YKS_KEY_FLOAT, "1e39", kRefused},
      {YKS_KEY_DOUBLE, "-0.0", "0"},
      {YKS_KEY_DOUBLE, "-.25e-3", "-0.00025"},
      {YKS_KEY_DOUBLE, "1e300", "1" + std::string(300, '0')},
      {YKS_KEY_BCD32, "-123456789012345678.901234567890123456",
       "-123456789012345678.901234567890123456"},
      {YKS_KEY_BCD32, "1234567890123456789012345678901234567", kRefused},
      {YKS_KEY_BCD32, "100.10", "100.1"},
      {YKS_KEY_BCD32, "0.000", "0"},
      {YKS_KEY_BCD32, "1e62", kRefused},
  };
  for (const auto& c : kCases) EXPECT_EQ(Reprinted(c.text, c.type), c.printed) << c.text;
  for (const char* text : {"", "-", ".", "1e", "1.2.3", "1 2", "0x10", "nan", "inf", "十"}) {
    EXPECT_FALSE(YKF_ValidateNumber(text, Y_CHARSET_UTF8)) << text;
  }
}

// The two comparisons of one key type, with the key that stands for a missing value.
struct KeyOrder {
  YKF_KeyCompare ascending;
  YKF_KeyCompare descending;
  const void* no_value;
};

// The position in `keys` serves as the expected rank, so the keys must be strictly ascending,
// without duplicates.
void ExpectAscendingThenNoValue(const std::vector<Key>& keys, const KeyOrder& order) {
  for (size_t a = 0; a < keys.size(); ++a) {
    for (size_t b = 0; b < keys.size(); ++b) {
      // Ranks 2 and 0 give 1, 0 and 2 give -1. The comparison must return exactly these, not just
      // the right sign.
      EXPECT_EQ(order.ascending(&keys[a], &keys[b]), (a > b) - (a < b)) << a << " " << b;
      EXPECT_EQ(order.descending(&keys[a], &keys[b]), (a < b) - (a > b)) << a << " " << b;
    }
    // Descending order is not the ascending one reversed: a missing value comes last in both.
    EXPECT_LT(order.ascending(&keys[a], order.no_value), 0);
    EXPECT_GT(order.descending(order.no_value, &keys[a]), 0);
  }
  EXPECT_EQ(order.ascending(order.no_value, order.no_value), 0);
}

// Called with two nulls, the KeyDume function returns the key of no value; ReprintedDate uses the
// same function to print a key.
#define ORDER_OF(Type) \
  KeyOrder { Type##KeyCompare, Type##KeyCompareDescent, Type##KeyDume(nullptr, nullptr) }

std::vector<Key> NumberKeys(uint8_t type, std::initializer_list<const char*> texts) {
  std::vector<Key> keys;
  for (const char* text : texts)
    EXPECT_NE(YKF_InputNumber(&keys.emplace_back(), text, type, 0), 0U);
  return keys;
}

TEST(Keys, OrderByValueWithNoValueLastInBothDirections) {
  // -256, 255 and 256 need more than their lowest byte to be ordered, and the outer values are the
  // largest an int32 key takes.
  const auto whole = {"-2147483647", "-256", "-1", "0", "1", "255", "256", "2147483647"};
  // Compared as text, several of these would change places, such as 9.5 and 10.
  const auto real = {"-1e20", "-10",  "-9.5", "-9",  "-0.001", "0",
                     "0.001", "0.01", "9",    "9.5", "10"};
  ExpectAscendingThenNoValue(NumberKeys(YKS_KEY_INT32, whole), ORDER_OF(Int32));
  ExpectAscendingThenNoValue(NumberKeys(YKS_KEY_LARGE, whole), ORDER_OF(Large));
  ExpectAscendingThenNoValue(NumberKeys(YKS_KEY_FLOAT, real), ORDER_OF(Float));
  ExpectAscendingThenNoValue(NumberKeys(YKS_KEY_DOUBLE, real), ORDER_OF(Double));
  ExpectAscendingThenNoValue(NumberKeys(YKS_KEY_BCD32, real), ORDER_OF(BCD32));
  // Unset bytes are zero and end the string. The empty string comes first, a prefix before its
  // extension, and bytes above 0x7F after the letters, which a signed comparison would get wrong.
  ExpectAscendingThenNoValue({{0}, {'a'}, {'a', 'b'}, {0xE4}, {0xFF, 1}}, ORDER_OF(String));

  std::vector<Key> days;
  // The last two dates differ by one second, so the order has to reach down to the smallest part.
  for (const tagYKS_Date& date : {tagYKS_Date{1999, 12, 31}, {2048, 1, 1}, {2048, 1, 1, 0, 0, 1}}) {
    YKF_ComposeDate(days.emplace_back().data(), &date);
  }
  ExpectAscendingThenNoValue(days, ORDER_OF(Date));
}

// Puts the number of parts given in front of the printed date: "2020.2" becomes "2 2020.02".
std::string ReprintedDate(const char* text) {
  tagYKS_Date date;
  const int parts = YKF_ParseDate(text, Y_CHARSET_UTF8, &date);
  if (parts == 0) return Y_GetLastError() == YKE_BAD_DATE ? kRefused : "another error";
  uint8_t key[YKS_DATE_SIZE];
  char printed[YKS_VALUE_TEXT_SIZE];
  YKF_ComposeDate(key, &date);
  return std::to_string(parts) + " " + static_cast<const char*>(DateKeyDume(key, printed));
}

TEST(Dates, AreReadAsFarAsTheyAreGiven) {
  // Midnight given in full counts as six parts, yet prints as the bare day.
  const std::pair<const char*, const char*> kCases[] = {
      {"2020", "1 2020"},
      {"2020.2", "2 2020.02"},
      {"2020-02-29", "3 2020.02.29"},
      {"2020.01.31 13:45", "5 2020.01.31 13:45:00"},
      {"2020.01.31 00:00:00", "6 2020.01.31"},
  };
  for (const auto& [text, printed] : kCases) EXPECT_EQ(ReprintedDate(text), printed);
  // Refused are days that do not exist, such as 29 February of 2021, the hour 24, anything left
  // over after a date, and offsets too large to apply.
  for (const char* text : {"", "2021.02.29", "2020.13", "2020.01.00", "2020.01.31 24:00", "2020.",
                           "20200", "2020.01.31x", "$DATE(x)", "$DATE(4000000)", "$WHEN"}) {
    EXPECT_EQ(ReprintedDate(text), kRefused) << text;
  }
}

TEST(Dates, CountFromTheClock) {
  Y_SetClock([] {
    // Noon of 1 March 2020: months count from 0 and years from 1900. It is local time, so the day
    // is the same in any time zone, and -1 leaves daylight saving to mktime.
    tm noon{.tm_hour = 12, .tm_mday = 1, .tm_mon = 2, .tm_year = 120, .tm_isdst = -1};
    return static_cast<int64_t>(mktime(&noon));
  });
  EXPECT_EQ(ReprintedDate("$DATE"), "3 2020.03.01");
  // One day back from 1 March is the leap day. Case and blanks do not matter.
  EXPECT_EQ(ReprintedDate("$date ( - 1 )"), "3 2020.02.29");
  // $TIME counts in seconds, so 90 after noon is 12:01:30, and all six parts are given.
  EXPECT_EQ(ReprintedDate("$TIME(+90)"), "6 2020.03.01 12:01:30");
  Y_SetClock(nullptr);
}

}  // namespace
