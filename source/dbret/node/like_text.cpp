// Cuts the text of a LIKE into its operands.
#include <array>
#include <string>
#include <unordered_set>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/like_node.h"
#include "node/node_types.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

using Type = QueryNodeType;
using Terms = std::span<const tagYKS_LEXTERM>;

constexpr uint32_t kGroupLimit = 4;  // ideographs
constexpr char kGroupSeparator = '\x01';
constexpr uint32_t kFirstVersionWithAlphabets = 4;

// Particles and the like, which say nothing in the middle of a text.
bool IsStopCharacter(std::string_view text, Charset charset) {
  static constexpr std::array<std::string_view, 3> kByCharset[] = {
      {"\xB5\xC4", "\xD6\xAE", "\xCA\xD0"},
      {"\xAA\xBA", "\xA4\xA7", "\xBF\xA4"},
      {"\xE7\x9A\x84", "\xE4\xB9\x8B", "\xE5\x8E\xBF"}};
  // The rows belong to charsets 1 to 3; any other charset has no stop characters.
  if (charset < 1 || charset > std::ssize(kByCharset)) return false;
  const auto& characters = kByCharset[charset - 1];
  return std::find(characters.begin(), characters.end(), text) != characters.end();
}

bool IsWildcardTerm(std::string_view text) { return text.size() == 1 && IsWildcard(text[0]); }

// A word of letters or digits weighs as much as one ideograph.
uint32_t CharacterWeight(std::string_view text, const tagYKS_WordParseEnv& parse) {
  // Only the first character is looked at here: a text that begins with a single-byte one weighs
  // 1, whatever its length.
  if (text.empty() || CharLength(text, 0, parse.charset) == 1) return 1;
  // Letters and digits may also be written in multi-byte characters, which would otherwise be
  // counted one by one.
  if (parse.version >= kFirstVersionWithAlphabets &&
      (Y_IsAlphabet(text.data(), KitLength(text), parse.charset) ||
       Y_IsDigital(text.data(), KitLength(text), parse.charset))) {
    return 1;
  }
  return static_cast<uint32_t>(Y_NumerateStr(text.data(), KitLength(text), parse.charset));
}

// The operands made so far.
struct LikeText {
  // `shares[i]` is the worth of `node.children[i]`. AddOperand extends both together, and
  // LikeNodeOpen relies on their keeping the same order.
  QueryNode& node;
  std::vector<LikeShare> shares{};
  std::unordered_set<std::string> seen{};
};

// A new operand, or null when the text has had this one before.
QueryNode* AddOperand(LikeText& like, std::string_view text, LikeShare share) {
  const Charset charset = like.node.eval.root->search.database.charset;
  // Case is ignored, so "Data data" makes one operand, and the repeated word adds nothing to the
  // shares.
  if (!like.seen.insert(ToLower(text, charset)).second) return nullptr;
  QueryNode& operand = QueryNodeCloneForWord(like.node, text);
  operand.parsed.weight = 0;
  // Beside a sentence that the words are to share, POS is their distance and not their place.
  Restrictions& asked = operand.restrictions;
  if (asked.sentence.is_set &&
      (IsStrictLike(like.node) || asked.sentence.relation == Relation::kNone)) {
    asked.position = {};
  }
  // A span is asked of the words together, so no single operand may test it.
  asked.span = {};
  like.node.children.push_back(&operand);
  like.shares.push_back(share);
  return &operand;
}

// Makes one phrase of a run of terms, worth all its words: three terms that weigh 1, 2 and 1 give
// a share of 3 words and 4 characters. Wildcards add neither text nor worth, and a group of
// nothing else makes no operand.
void AddGroup(LikeText& like, Terms group) {
  std::string text;
  LikeShare share;
  for (const tagYKS_LEXTERM& term : group) {
    const std::string_view word = FieldText(term.text);
    if (IsWildcardTerm(word)) continue;
    if (!text.empty()) text += kGroupSeparator;
    text += word;
    share.Add({1, CharacterWeight(word, like.node.eval.root->search.database.parse)});
  }
  if (text.empty()) return;
  if (QueryNode* phrase = AddOperand(like, text, share)) {
    phrase->eval.type = Type::kPhrase;
    phrase->eval.variants_tried = kNoMoreVariants;
  }
}

void AddWord(LikeText& like, const tagYKS_LEXTERM& term, bool is_inner) {
  const tagYKS_DatabaseDict& database = like.node.eval.root->search.database;
  const std::string_view word = FieldText(term.text);
  if (word.size() == 1 && !IsAsciiLetter(word[0]) && !IsAsciiDigit(word[0])) return;
  uint32_t characters = CharacterWeight(word, database.parse);
  // The modifier drops every single word that weighs 1, which includes a word of many letters.
  // Words in a group are not tested. This must come before the weight of a stop character is set
  // to 0, or such a character would slip past it.
  if (characters == 1 && LikeModifierOf(like.node).skips_short_words) return;
  // An inner stop character still counts as a word but adds no characters. At the start or end of
  // the text it keeps its weight.
  if (is_inner && IsStopCharacter(word, database.charset)) characters = 0;
  if (QueryNode* operand = AddOperand(like, word, {1, characters})) {
    PhraseTermVariants(*operand, term);
  }
}

// Spares a LIKE with a single operand: the node takes over what the operand would search for and
// is prepared as that type. Its restrictions come along as AddOperand trimmed them, but `parsed`
// is not copied, so the node keeps its own weight rather than the operand's 0.
bool BecomeOnlyOperand(QueryNode& node) {
  const QueryNode& operand = *node.children.front();
  node.restrictions = operand.restrictions;
  node.eval.type = operand.eval.type;
  node.eval.word = operand.eval.word;
  node.eval.variants_tried = operand.eval.variants_tried;
  node.children = operand.children;
  return QueryNodePrepare(node);
}

bool OpenOnTerms(QueryNode& node, Terms terms) {
  if (terms.size() == 1) {
    if (IsWildcardTerm(FieldText(terms[0].text))) return NodeMakeAllRecords(node);
    PhraseTermVariants(node, terms[0]);
    return QueryNodePrepare(node);
  }
  LikeText like{node};
  // Neighbouring terms with the same group number form a run. Groups 1, 1, 2, 3 give a phrase of
  // two words, then an inner word, then a last word that is not inner.
  for (size_t start = 0, end = 0; start < terms.size(); start = end) {
    while (end < terms.size() && terms[end].group == terms[start].group) ++end;
    if (end - start > 1) {
      AddGroup(like, terms.subspan(start, end - start));
    } else {
      AddWord(like, terms[start], start != 0 && end != terms.size());
    }
  }
  // Every term may have been dropped, as with punctuation alone. That is a valid query without
  // records, not an error.
  if (node.children.empty()) {
    NodeMakeEmpty(node);
    return true;
  }
  return node.children.size() == 1 ? BecomeOnlyOperand(node)
                                   : LikeNodeOpen(node, like.shares, true);
}

bool CutText(QueryNode& node) {
  const SearchContext& search = node.eval.root->search;
  const LikeModifier modifier = LikeModifierOf(node);
  // A number that is absent or starts with 0 makes the modifier exact, so both "W" and "0" keep
  // the lexer's own setting for plain forms; "60" or no modifier turns them on.
  const bool is_exact = modifier.is_given && (modifier.number.empty() || modifier.number[0] < '1');
  // The lexer is a copy, so these settings hold for this text alone and leave the shared one as it
  // was.
  tagYKS_LEXENV lexer = search.lexer;
  lexer.free_text = 1;
  lexer.option = search.plan.request.lexical_option;
  lexer.group_limit = HasSwitch(search, YKS_SWITCH_SPLIT_PHRASES) ? 0 : kGroupLimit;
  if (!is_exact) lexer.plain_forms = 1;

  const std::string& text = node.parsed.operand.text;
  // The terms are a view into `cut`, which has to live until OpenOnTerms is done with them.
  LexicalResult cut;
  if (YKF_LexicalPhrase(&lexer, text.c_str(), &node.eval.column->dict, &cut.result)) {
    return OpenOnTerms(node, cut.terms());
  }
  return LastError() != ErrorCode::kOutOfMemory && EmptyTermNode(node, text);
}

// Dictionaries are asked about the whole text. Its other spellings are left to the single words.
bool AddTextVariants(QueryNode& node) {
  constexpr uint32_t kSpellings = YKS_VARIANT_SCRIPT | YKS_VARIANT_WIDTH;
  const uint32_t tried = node.eval.variants_tried;
  if (tried == kNoMoreVariants) return true;
  node.eval.variants_tried |= kSpellings;
  if (!TermTextPrepare(node, true, node.parsed.operand.text, false)) return false;
  // Without variants the mark is taken back, so that the spellings count as untried when the text
  // is cut into words.
  if (node.children.empty()) node.eval.variants_tried = tried;
  return true;
}

// Makes each variant a LIKE of its own, which alone applies the restrictions.
bool BecomeOrOfVariants(QueryNode& node) {
  for (QueryNode* variant : node.children) {
    // YKF_like_Init reads the operand's text and not the word, so the variant's spelling has to
    // move there. The argument and bracket are copied so that each variant is held to the same
    // threshold and strictness.
    variant->parsed.operand.text = std::exchange(variant->eval.word, {});
    variant->parsed.function = FunctionCode::kLike;
    variant->parsed.argument = node.parsed.argument;
    variant->parsed.lower = node.parsed.lower;
    variant->eval.type = Type::kLike;
  }
  return YKF_or_Init(node);
}

}  // namespace

bool YKF_like_Init(QueryNode& node) {
  if (node.eval.column == nullptr) return Fail(ErrorCode::kWrongIndexKind, " YKF_like_Init");
  node.eval.type = Type::kLike;
  NodeNormaliseTexts(node);
  NodeIndexModeSet(node);
  if (!AddTextVariants(node)) return false;
  // Several variants leave here before an index is opened, since each goes through an init of its
  // own.
  if (node.children.size() > 1) return BecomeOrOfVariants(node);

  const tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return Fail(ErrorCode::kWrongIndexKind);
  if (!NodePosUnitCheck(node, index->unit_kind)) return false;
  if (node.eval.is_empty) {
    NodeMakeEmpty(node);
    return true;
  }
  // Only a positional index can match single words of a text. In the other modes the whole
  // unescaped operand is one term, and no threshold applies.
  if (node.eval.index_mode == IndexMode::kPositional) return CutText(node);
  node.eval.word = UnescapeOperand(node.parsed.operand.text, node.parsed.charset);
  node.eval.variants_tried = kNoMoreVariants;
  return TermNodeInit(node);
}

}  // namespace kvo
