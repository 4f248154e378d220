/*
 * Turns the text of a sort request into a SortSpec. The text is split at semicolons, checked for
 * repeated keys and parsed key by key into sort keys and '*' modifiers. The request is written to
 * as well: its key count and relevance flag are what SortSpecCheck and SortIsByRelevanceAlone go
 * by.
 */
#include "order/sort_spec.h"

#include <algorithm>
#include <cctype>

#include "base/error.h"
#include "base/text.h"
#include "order/entry_sort.h"
#include "order/sort_entry.h"

namespace kvo {
namespace {

constexpr std::string_view kRelevanceKey = "RELEVANCE";
constexpr std::string_view kLifo = "LIFO";
constexpr char kModifierPrefix = '*';
constexpr uint8_t kFirstNonAscii = 0x80;

constexpr int64_t kHour = 60 * 60;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kWeek = 7 * kDay;

// Takes off one sign at most.
std::string_view WithoutDirection(std::string_view key) {
  return key.substr(key.starts_with('+') || key.starts_with('-') ? 1 : 0);
}

// An age such as "12H", in seconds.
std::optional<int64_t> ParseAge(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char unit = AsciiUpper(text.back());
  const int64_t seconds = unit == 'H' ? kHour : unit == 'D' ? kDay : unit == 'W' ? kWeek : 0;
  const std::optional<uint32_t> count = WholeNumber(text.substr(0, text.size() - 1));
  if (seconds == 0 || !count) return std::nullopt;
  // "12H" gives 43200. The product is made in 64 bits, where even the largest count of weeks fits.
  return *count * seconds;
}

// Ages between colons; they come out youngest first.
bool ParseAges(std::string_view list, std::vector<int64_t>& ages) {
  // The `<=` gives an empty list, or one that ends in a colon, a last empty age, which ParseAge
  // refuses. "1D:12H" comes out as 43200, 86400.
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::optional<int64_t> age = ParseAge(TrimSpace(list.substr(start, end - start)));
    if (!age) return false;
    ages.push_back(*age);
    start = end + 1;
  }
  std::sort(ages.begin(), ages.end());
  return true;
}

// "RELEVANCE" stands alone or after one sign; a sign other than '+', '-' and '*' means nothing.
bool IsRelevanceKey(std::string_view text) {
  // The range check comes first because std::ispunct is undefined for a negative char.
  const bool has_sign = text.size() == kRelevanceKey.size() + 1 &&
                        static_cast<uint8_t>(text.front()) < kFirstNonAscii &&
                        std::ispunct(text.front());
  return EqualsIgnoringCase(has_sign ? text.substr(1) : text, kRelevanceKey);
}

// Needs a text that is not empty. Relevance is descending unless it has a '+', while a column is
// ascending unless it has a '-'.
bool ParseKey(SortKeyName& key) {
  const char prefix = key.text.front();
  std::string_view name = key.text;
  name = prefix == kModifierPrefix ? name.substr(1) : WithoutDirection(name);
  if (IsRelevanceKey(key.text)) {
    key.ascending = prefix == '+';
    return true;
  }
  key.ascending = prefix != '-';
  const size_t open = name.find('(');
  key.column = name.substr(0, open);
  if (open == name.npos) return !name.empty() && !name.ends_with(')');
  // Age buckets need a column name and a '-': "-Date(12H:1D)" is accepted, "Date(12H:1D)" is not.
  return open > 0 && name.ends_with(')') && !key.ascending &&
         ParseAges(name.substr(open + 1, name.size() - open - 2), key.bucket_ages);
}

// Compares each key with those before it, ignoring case and direction, so "+Name;-name" is
// refused. A '*' is not taken off, so a modifier may name the column of a key.
bool CheckDistinct(std::span<const std::string> texts) {
  for (auto later = texts.begin(); later != texts.end(); ++later) {
    const auto is_same = [&](const std::string& earlier) {
      // Passing data() works because only the front is cut off, so the view still ends at its
      // string's terminating zero.
      return Y_CompareCaseStr(WithoutDirection(earlier).data(), WithoutDirection(*later).data(),
                              ProcessCharset()) == 0;
    };
    if (std::any_of(texts.begin(), later, is_same)) return Fail(ErrorCode::kSortKeyTwice, *later);
  }
  return true;
}

bool ParseKeys(std::span<const std::string> texts, const tagYKS_SortDBRec& request,
               SortSpec& spec) {
  // Modifiers count towards this limit too.
  if (texts.size() >= kMostSortKeys) return Fail(ErrorCode::kBadSortKey, texts.back());
  if (!CheckDistinct(texts)) return false;
  for (const std::string& text : texts) {
    SortKeyName key{.text = text,
                    .may_be_missing = request.tolerate_missing != 0,
                    .may_be_refused = request.keep_positions != 0};
    if (!ParseKey(key)) return Fail(ErrorCode::kBadSortKey, text);
    spec.uses_relevance |= key.IsRelevance();
    // A '*' before RELEVANCE does not make it a modifier.
    const bool is_modifier = text.starts_with(kModifierPrefix) && !key.IsRelevance();
    (is_modifier ? spec.modifiers : spec.keys).push_back(std::move(key));
  }
  return true;
}

}  // namespace

// Both output fields are zeroed first, so they stay 0 after a failure and for a spec without keys.
// The count includes modifiers: "*Weight;Name" gives 2.
std::optional<SortSpec> SortSpecParse(tagYKS_SortDBRec& request) {
  request.key_count = 0;
  request.uses_relevance = 0;
  SortSpec spec{.is_lifo = EqualsIgnoringCase(TextOf(request.sort), kLifo),
                .lower_case = request.lower_case != 0,
                .collation = request.collation};
  const std::vector<std::string> texts = SplitList(TextOf(request.sort), ";", ProcessCharset());
  const auto is_modifier = [](const std::string& text) { return text[0] == kModifierPrefix; };
  // An empty list passes all_of as well. Modifiers with no key to go with are dropped unparsed,
  // and the spec has no keys. LIFO counts only as the whole text; in "LIFO;Name" it is a column.
  if (spec.is_lifo || std::all_of(texts.begin(), texts.end(), is_modifier)) return spec;

  if (!ParseKeys(texts, request, spec)) return std::nullopt;
  request.key_count = static_cast<uint32_t>(texts.size());
  request.uses_relevance = spec.uses_relevance;
  return spec;
}

// Answers 0 for a valid sort without keys, such as LIFO, and -1 for a bad one.
int SortSpecCheck(tagYKS_SortDBRec& request) {
  return SortSpecParse(request) ? static_cast<int>(request.key_count) : -1;
}

// Relies on the fields that SortSpecParse filled in, so the request must have been parsed before.
// "+RELEVANCE" puts the lowest first and does not qualify.
bool SortIsByRelevanceAlone(const tagYKS_SortDBRec& request) {
  return request.uses_relevance && request.key_count == 1 && !TextOf(request.sort).starts_with('+');
}

}  // namespace kvo
