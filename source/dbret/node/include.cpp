// INCLUDE: enough of a list of words, each of which may itself be matched only in part.
#include <algorithm>
#include <array>
#include <utility>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

constexpr uint32_t kWholeThreshold = 100;
// From so many tokens on a word is long enough to be a LIKE, unless the options insist on more.
constexpr uint32_t kLikeLength = 4;
// A word too short to be matched in part must be found whole, within so many positions.
constexpr uint32_t kShortWordSpan = 50;
constexpr uint32_t kShortestWordSpan = 11;

// "a:b:c". A single number is no option but the node's threshold as it stands.
struct IncludeOptions {
  uint32_t word_length = 0;     // a: the tokens from which a word may be matched in part
  uint32_t word_threshold = 0;  // b: for those words
  uint32_t threshold = 0;       // c: for the list
  uint32_t like_length = kLikeLength;
  bool short_words_in_part = false;  // '#' after b
};

std::optional<IncludeOptions> ReadOptions(std::string_view text) {
  std::array<uint32_t, 3> numbers{0, 0, kWholeThreshold};
  std::array<char, 3> separators{};
  for (size_t i = 0; i < numbers.size() && !text.empty(); ++i) {
    const size_t length = std::min(text.find_first_of(":#"), text.size());
    numbers[i] = WholeNumber(text.substr(0, length)).value_or(0);
    if (length < text.size()) separators[i] = text[length];
    text.remove_prefix(std::min(length + 1, text.size()));
  }
  if (separators[0] == '\0') return IncludeOptions{};
  if (numbers[0] == 0) {
    Fail(ErrorCode::kWrongIndexKind, " YKF_include_Init");
    return std::nullopt;
  }
  return IncludeOptions{
      .word_length = numbers[0],
      .word_threshold = numbers[1],
      .threshold = numbers[2],
      .like_length = separators[0] == '#' ? numbers[0] : std::min(numbers[0], kLikeLength),
      .short_words_in_part = separators[1] == '#'};
}

std::string IncludeWordUnquote(std::string_view word, Charset charset) {
  std::string text;
  ForEachOperandChar(word, charset, [&](std::string_view character, bool is_escaped) {
    if (is_escaped) {
      text += EscapeOperand(character, charset);
    } else {
      text += character == "'" || character.front() == kQuotedBlank ? " " : character;
    }
  });
  return std::string(TrimSpace(text));
}

void MakeLike(QueryNode& word, const QueryNode& node, const IncludeOptions& options,
              uint32_t tokens) {
  const bool is_short = tokens < options.word_length;
  const bool is_whole = is_short && !options.short_words_in_part;
  word.eval.type = QueryNodeType::kLike;
  word.parsed.function = FunctionCode::kLike;
  word.parsed.lower = node.parsed.lower;
  word.parsed.upper = node.parsed.upper;
  word.parsed.operand.text = std::exchange(word.eval.word, {});
  word.parsed.argument.text = std::to_string(is_whole ? kWholeThreshold : options.word_threshold);
  if (is_short) {
    word.restrictions.span = {true, Relation::kLessEqual,
                              tokens == kLikeLength ? kShortestWordSpan : kShortWordSpan};
  }
}

// A phrase, or a LIKE when `may_be_like` and the word is long and not quoted.
QueryNode& NewWord(const QueryNode& node, std::string_view written, const IncludeOptions& options,
                   bool may_be_like) {
  const SearchContext& search = node.eval.root->search;
  const std::string text = IncludeWordUnquote(written, search.database.charset);
  const uint32_t tokens = YKF_LexicalTokenSize(&search.lexer, text.c_str(), text.size());
  QueryNode& word = QueryNodeCloneForWord(node, text);
  if (may_be_like && node.eval.index_mode == IndexMode::kPositional && written.front() != '\'' &&
      tokens >= options.like_length) {
    MakeLike(word, node, options, tokens);
  } else {
    word.eval.type = QueryNodeType::kPhrase;
    word.eval.unit_length = tokens;
    word.restrictions.span = {};
  }
  return word;
}

bool IncludeOneWord(QueryNode& node, std::string_view written, const IncludeOptions& options) {
  QueryNodeBecome(node, NewWord(node, written, options, true));
  if (!QueryNodePrepare(node)) return false;
  if (node.eval.has_no_words) NodeMakeEmpty(node);
  return true;
}

bool IncludeSeveralWords(QueryNode& node, std::span<const std::string> words,
                         const IncludeOptions& options) {
  const bool has_options = options.word_length != 0;
  Restrictions& asked = node.restrictions;
  // Within a sentence POS is a distance between the words, which is not for each to test.
  const bool is_round = node.parsed.lower != Relation::kGreaterEqual;
  const bool position_is_distance =
      asked.sentence.is_set && (is_round || asked.sentence.relation == Relation::kNone);
  for (const std::string& written : words) {
    QueryNode& word = NewWord(node, written, options, has_options);
    word.parsed.weight = 0;
    word.restrictions.entries.clear();
    if (position_is_distance) word.restrictions.position = {};
    node.children.push_back(&word);
  }
  if (has_options) {
    node.parsed.argument.text = std::to_string(options.threshold);
    asked.segment = asked.sentence = asked.position = {};
    if (!NodePosUnitCheck(node, node.eval.unit_kind)) return false;
  }
  return LikeSetThreshold(node);
}

}  // namespace

bool YKF_include_Init(QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  if (parsed.operand.text.empty()) return Fail(ErrorCode::kBadFunctionArgument, "INCLUDE");
  if (parsed.argument.text.empty()) {
    node.eval.type = QueryNodeType::kPhrase;
    return PhraseNodeInit(node);
  }
  const std::optional<IncludeOptions> options = ReadOptions(parsed.argument.text);
  const tagYKS_INDEXDesc* index = options ? NodeIndexOpen(node) : nullptr;
  node.eval.type = QueryNodeType::kInclude;
  if (index == nullptr || !NodePosUnitCheck(node, index->unit_kind)) return false;
  NodeIndexModeSet(node);

  const std::vector<std::string> words =
      SplitList(parsed.operand.text, " ", node.eval.root->search.database.charset);
  if (words.empty() || node.eval.is_empty) {
    NodeMakeEmpty(node);
    node.eval.is_dropped = words.empty();
    return true;
  }
  return words.size() == 1 ? IncludeOneWord(node, words.front(), *options)
                           : IncludeSeveralWords(node, words, *options);
}

}  // namespace kvo
