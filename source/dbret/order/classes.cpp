/*
 * Sorts column values into classes, which come from a list, from what a regular expression
 * matches, or from the values themselves as they are met. ClassSpecParse runs first, once the
 * column's type and charset are in the state, and settles how keys are made and how many classes
 * there may be. ClassValueKey then turns each stored value into keys and looks them up, adding
 * classes while there is room. Classes are only appended, so an index stays good throughout, and
 * ClassesInOrder sorts indexes instead of moving the classes.
 */
#include "order/classes.h"

#include <numeric>

namespace kvo {
namespace {

constexpr int32_t kBadValueMark = 4010;
constexpr size_t kRegexMessageBytes = 1024;
constexpr char kPieceSeparator = '\r';

// None when the key has no class and there is no room for another.
std::optional<ClassIndex> FindOrAddClass(ClassState& state, std::string_view key) {
  // The lookup key is folded in a scratch string, while the class keeps `key` as it was written.
  // Without regard to case, "Paris" and then "PARIS" share one class whose text is "Paris".
  std::string& wanted = state.wanted.assign(key);
  if (state.key_type == YKS_KEY_STRING && !state.match_case) {
    Y_ToLowerStr(wanted.data(), KitLength(wanted), state.key_charset);
  }
  if (const auto known = state.by_key.find(wanted); known != state.by_key.end()) {
    return known->second;
  }
  if (state.classes.size() >= state.max_classes) return std::nullopt;
  const auto index = static_cast<ClassIndex>(state.classes.size());
  state.classes.push_back({std::string(key)});
  state.by_key.emplace(wanted, index);
  return index;
}

// A listed text is converted to the key charset; a number or date is parsed into the same binary
// form that stored values have, so that both can be looked up alike. None means that the line
// could not be read.
std::optional<std::string> ListedKey(const ClassState& state, const std::string& line,
                                     Charset charset) {
  if (state.key_type == YKS_KEY_STRING) return ConvertText(line, charset, state.key_charset);
  std::string key(KeyWidth(state.key_type), '\0');
  if (state.key_type == YKS_KEY_DATE) {
    tagYKS_Date date{};
    if (!YKF_ParseDate(line.c_str(), charset, &date)) return std::nullopt;
    YKF_ComposeDate(reinterpret_cast<uint8_t*>(key.data()), &date);
  } else if (!YKF_InputNumber(key.data(), line.c_str(), state.key_type, charset)) {
    return std::nullopt;
  }
  return key;
}

bool ListClasses(ClassState& state, std::span<const std::string> lines, Charset charset) {
  // There is room for every line while the list is read. Afterwards the limit drops to the classes
  // that were made, so values outside the list get none: the lines "a", "A" and "b" without regard
  // to case leave two classes and a limit of two.
  state.max_classes = lines.size();
  for (const std::string& line : lines) {
    const std::optional<std::string> key = ListedKey(state, line, charset);
    if (!key) return false;
    FindOrAddClass(state, *key);
  }
  state.max_classes = state.classes.size();
  return true;
}

bool CompileExpression(ClassState& state, const std::string& line, Charset charset) {
  // What the expression matches is always text, so the keys become strings even for a number or
  // date column.
  state.key_type = YKS_KEY_STRING;
  // This must precede the conversion, which takes the expression to the key charset. Values in
  // another charset are converted later by MatchExpression.
  if (YKF_RegexExtended(line.c_str())) state.key_charset = Y_CHARSET_UTF8;
  std::optional<std::string> expression = ConvertText(line, charset, state.key_charset);
  if (!expression) return false;
  uint32_t flags = state.match_case ? 0 : YKS_REGEX_IGNORE_CASE;
  if (state.key_charset == Y_CHARSET_UTF8) {
    flags |= YKS_REGEX_UTF8;
    YKF_RegexUTF8Rule(expression->data());
  }
  state.regex.reset(YKF_RegexCompile(expression->c_str(), flags, state.key_charset));
  if (state.regex) return true;
  if (LastError() == ErrorCode::kOutOfMemory) return false;
  char message[kRegexMessageBytes];
  YKF_RegexError(message, sizeof message);
  return Fail(ErrorCode::kBadRegex, message);
}

// Narrows a text to what the expression matches in it; to nothing when there is no match.
bool MatchExpression(ClassState& state, std::string_view& text) {
  if (state.key_charset != state.value_charset) {
    constexpr size_t kMostGrowth = 4;
    std::string& converted = state.converted;
    // Room for four bytes out of each byte in, and one more.
    converted.resize(kMostGrowth * text.size() + 1);
    const ptrdiff_t size =
        Y_ConvertStream(text.data(), KitLength(text), state.value_charset, converted.data(),
                        converted.size(), state.key_charset, Y_CONVERT_LOSSY);
    if (size < 0) return false;
    // From here on the text points into `state.converted`, so it holds only until the next value
    // is converted. FindOrAddClass works in a different buffer for that reason.
    text = {converted.data(), static_cast<size_t>(size)};
  }
  size_t offset = 0;
  size_t length = 0;
  const int found = YKF_RegexExecute(state.regex.get(), text.data(), text.size(), &offset, &length);
  text = found > 0 ? text.substr(offset, length) : "";
  // No match is a success with an empty text; only a negative result is a failure.
  return found >= 0;
}

bool ClassifyPiece(ClassState& state, std::string_view piece, std::vector<ClassIndex>& found) {
  char printed[YKS_VALUE_TEXT_SIZE];
  if (state.regex) {
    if (state.value_type != YKS_KEY_STRING) {
      // The expression works on text, so a binary key is printed first.
      piece = PrintKey(state.value_type, piece.data(), printed);
    }
    if (!MatchExpression(state, piece)) return false;
  }
  // Empty pieces, and values in which the expression matches nothing, fall into no class.
  if (piece.empty()) return true;
  if (const std::optional<ClassIndex> index = FindOrAddClass(state, piece)) {
    uint32_t& number = state.classes[*index].number;
    // Numbers follow the order in which classes are first hit, so a listed class that no value
    // reaches stays at 0.
    if (number == 0) number = ++state.numbered;
    found.push_back(*index);
  }
  return true;
}

bool IsNoValue(KeyType type, std::string_view value) {
  if (type != YKS_KEY_STRING) return IsNoValueKey(type, value.data());
  // The first byte is checked ahead of the full comparison, which spares most texts the second
  // test.
  return value.empty() || (value[0] == '\xFF' && value == NoValueKey(type).data());
}

int ClassKeyCompare(const ClassState& state, const std::string& a, const std::string& b) {
  if (state.key_type == YKS_KEY_STRING && !state.match_case) {
    return Y_CompareCaseStr(a.c_str(), b.c_str(), state.key_charset);
  }
  return KeyComparator(state.key_type, true)(a.c_str(), b.c_str());
}

}  // namespace

bool ClassSpecParse(ClassState& state, const tagYKS_ClassDBRec& request) {
  state.key_type = state.value_type;
  state.key_charset = state.value_charset;
  state.match_case = request.match_case != 0;
  state.max_classes = request.max_classes;

  const Charset charset = request.charset != kNoCharset ? request.charset : state.value_charset;
  const std::string_view text = TextOf(request.specification);
  const std::vector<std::string> lines = SplitList(text, "\r\n", charset);
  // With no specification each distinct value makes its own class, up to the request's maximum.
  if (lines.empty()) return true;
  if (!request.is_regex) return ListClasses(state, lines, charset);
  if (lines.size() > 1) return Fail(ErrorCode::kSeveralExpressions, AsPrompt(text, charset));
  return CompileExpression(state, lines.front(), charset);
}

bool ClassValueKey(ClassState& state, const tagYKS_DATAValue& value, bool has_pieces,
                   std::vector<ClassIndex>& found) {
  if (value.bytes == nullptr) return true;
  const std::string_view whole(value.bytes, value.length);
  // The width is checked before the bytes are read as a fixed-size key.
  if (state.value_type != YKS_KEY_STRING && whole.size() != KeyWidth(state.value_type)) {
    return FailAtMark(ErrorCode::kUnexpected, kBadValueMark);
  }
  if (IsNoValue(state.value_type, whole)) return true;
  if (!has_pieces) return ClassifyPiece(state, whole, found);

  // Only what this call appends is sorted and cleared of repeats; entries the caller had before
  // stay put. Pieces "b", "a", "b" may append 0, 1, 0, which becomes 0, 1, so the record counts
  // once per class.
  const auto before = static_cast<ptrdiff_t>(found.size());
  for (size_t start = 0; start < whole.size();) {
    const size_t end = std::min(whole.find(kPieceSeparator, start), whole.size());
    if (!ClassifyPiece(state, whole.substr(start, end - start), found)) return false;
    start = end + 1;
  }
  std::sort(found.begin() + before, found.end());
  found.erase(std::unique(found.begin() + before, found.end()), found.end());
  return true;
}

std::vector<ClassIndex> ClassesInOrder(const ClassState& state, bool ascending) {
  std::vector<ClassIndex> order(state.classes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](ClassIndex a, ClassIndex b) {
    const int comparison = ClassKeyCompare(state, state.classes[a].key, state.classes[b].key);
    // Equal keys fall back on the index in both directions, which keeps the comparison strict and
    // the result repeatable.
    return comparison == 0 ? a < b : (comparison < 0) == ascending;
  });
  return order;
}

std::string ClassText(const ClassState& state, const RecordClass& record_class) {
  if (state.key_type == YKS_KEY_STRING) return record_class.key;
  char printed[YKS_VALUE_TEXT_SIZE];
  return PrintKey(state.key_type, record_class.key.data(), printed);
}

}  // namespace kvo
