// What is searched beside a term, or in its place: other ways of writing it, and the words that
// dictionaries relate to it.
#include <algorithm>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/cognate_dict.h"
#include "node/index_walk.h"
#include "node/node_types.h"

namespace kvo {
namespace {

// Used when the request sets no limit, and as the ceiling when it does: a limit of 0 gives 1000,
// 20 gives 20 and 5000 gives 1000.
constexpr uint32_t kMaxVariants = 1000;
constexpr uint32_t kSpellingVariants = YKS_VARIANT_SCRIPT | YKS_VARIANT_WIDTH;
// A relation whose bit lies in this mask marks the whole mask as tried once it has given a word.
constexpr uint32_t kThesaurusVariants = 0x0FFC;

struct RelationVariant {
  uint32_t bit;
  FunctionCode relation;
};

// In the order in which they are tried.
constexpr RelationVariant kRelationVariants[] = {
    {YKS_VARIANT_SYNONYMS, FunctionCode::kSt},   {YKS_VARIANT_ANTONYMS, FunctionCode::kAt},
    {YKS_VARIANT_COGNATES, FunctionCode::kNone}, {YKS_VARIANT_PT, FunctionCode::kPt},
    {YKS_VARIANT_UF, FunctionCode::kUf},         {YKS_VARIANT_AB, FunctionCode::kAb},
    {YKS_VARIANT_ABF, FunctionCode::kAbf},       {YKS_VARIANT_RT, FunctionCode::kRt},
    {YKS_VARIANT_BT, FunctionCode::kBt},         {YKS_VARIANT_NT, FunctionCode::kNt},
    {YKS_VARIANT_ALLBT, FunctionCode::kAllBt},   {YKS_VARIANT_ALLNT, FunctionCode::kAllNt},
    {YKS_VARIANT_LE, FunctionCode::kLe},
};

// The variants of one text, normalised as it is.
struct Variants {
  // Must stay ahead of `search` and `tried`, whose initialisers read it; members are initialised
  // in the order of their declaration.
  QueryNode& node;
  std::string text;
  SearchContext& search = node.eval.root->search;
  std::vector<std::string> texts{};
  // Starts from what the node has tried already. TermTextPrepare writes it back to the node;
  // DictionaryFunctionInit does not, since its phrases look for nothing more.
  uint32_t tried = node.eval.variants_tried;

  bool IsFull() const {
    const uint32_t limit = search.plan.request.variant_limit;
    return texts.size() >= (limit == 0 ? kMaxVariants : std::min(limit, kMaxVariants));
  }
};

// Drops the variant silently when the list is full, when it equals the text itself or when it is
// there already. Callers can therefore hand over an unchanged text to say that there is no
// variant.
void TermVariantAdd(Variants& variants, std::string variant) {
  std::vector<std::string>& texts = variants.texts;
  if (variants.IsFull() || variant == variants.text ||
      std::find(texts.begin(), texts.end(), variant) != texts.end()) {
    return;
  }
  texts.push_back(std::move(variant));
}

// ---- Other ways of writing ----

// Simplified Chinese for traditional, else the other way round.
std::string TermScriptVariant(const std::string& text, Charset charset) {
  if (charset != Y_CHARSET_GB18030 && charset != Y_CHARSET_UTF8) return text;
  const ErrorLock lock;
  // The first direction that changes the text wins, so a text that mixes both scripts yields its
  // simplified form only. A failed conversion counts as no change, and the other direction is
  // tried.
  for (const uint32_t direction : {Y_CONVERT_TO_SIMPLIFIED, Y_CONVERT_TO_TRADITIONAL}) {
    const std::optional<std::string> converted = ConvertText(text, charset, charset, direction);
    if (converted && *converted != text) return *converted;
  }
  return text;
}

// Full-width characters for half-width ones, and the other way round.
std::string TermWidthVariant(std::string_view text, Charset charset) {
  std::string folded;
  ForEachOperandChar(text, charset, [&](std::string_view character, bool is_escaped) {
    const char first = character.front();
    char other[Y_CHAR_SIZE] = {};
    // `other` stays empty when a character has no counterpart, and the character is then copied as
    // it stands. Unescaped wildcards and spaces reach neither branch, so they keep their meaning
    // in the operand, while an escaped wildcard is an ordinary character and is converted.
    if (character.size() > 1) {
      other[0] = Y_ChineseToAscii(character.data(), KitLength(character), charset);
    } else if (is_escaped || !(IsWildcard(first) || first == ' ')) {
      Y_AsciiToChinese(first, other, charset);
    }
    if (other[0] != '\0') {
      // A full-width character may fold to one that is special in an operand, so the result is
      // escaped to keep it literal.
      folded += EscapeOperand(other, charset);
    } else {
      folded.append(is_escaped ? "\\" : "").append(character);
    }
  });
  return folded;
}

// ---- Related words ----

// The name is empty for the server's dictionary, and for the module, which has none.
std::string* DictionaryNameOf(SearchContext& search, uint32_t kind) {
  // The pointer is writable because DictionaryFunctionInit stores a query's own dictionary name
  // through it.
  if (kind == YKS_KIND_THESAURUS) return &search.thesaurus;
  if (kind == YKS_KIND_SYNONYMS) return &search.synonyms;
  return kind == YKS_KIND_ANTONYMS ? &search.antonyms : nullptr;
}

// Opens a dictionary once for each kind and name and keeps it on the root, where later terms of
// the query find it. A failed open is not remembered and gives null. The pointer stays good when
// the list grows, since the list holds shared pointers and not the dictionaries themselves.
CognateDict* ExpansionDictGet(RootQueryContext& root, uint32_t kind) {
  const std::string* chosen = DictionaryNameOf(root.search, kind);
  const std::string_view name = chosen != nullptr ? std::string_view(*chosen) : "";
  for (const std::shared_ptr<CognateDict>& dict : root.dictionaries) {
    if (dict->kind == kind && EqualsIgnoringCase(dict->name, name)) return dict.get();
  }
  std::shared_ptr<CognateDict> dict = CognateDictOpen(name, kind, root.search.database.charset);
  return dict ? root.dictionaries.emplace_back(std::move(dict)).get() : nullptr;
}

// A relation that gives nothing for the whole text stays to be tried on its words.
bool TermDictExpand(Variants& variants, RelationVariant kind) {
  const EvaluationPart& eval = variants.node.eval;
  CognateDict* dict = ExpansionDictGet(*eval.root, DictionaryKindOf(kind.relation));
  if (dict == nullptr) return false;
  std::string_view word = variants.text;
  // The dictionary is asked for the bare word, without the one-character form mark that may end
  // it.
  if (FormMarkOf(word) != '\0') word.remove_suffix(1);
  const auto related = CognateDictGetWords(
      *dict,
      {.relation = kind.relation, .word = word, .module_flags = eval.column->dict.marked_forms},
      variants.search.plan.watch);
  if (!related) return false;
  const Charset charset = variants.search.database.charset;
  const bool folds_case = !variants.search.lexer.parse.case_sensitive;
  // Dictionary texts carry no escapes, so the operand is unescaped for the comparison, and each
  // related word is escaped before it joins the variants.
  const std::string own = UnescapeOperand(word, charset);
  for (const CognateWord& each : *related) {
    const bool is_own = folds_case ? Y_CompareCaseStr(each.text.c_str(), own.c_str(), charset) == 0
                                   : each.text == own;
    if (is_own) continue;
    // Set only here, past the test for the word itself, so a relation that returned nothing else
    // remains untried. It is set even if TermVariantAdd then drops the word as a duplicate.
    variants.tried |= (kind.bit & kThesaurusVariants) != 0 ? kThesaurusVariants : kind.bit;
    TermVariantAdd(variants, EscapeOperand(each.text, charset));
  }
  return true;
}

// ---- The node ----

bool CollectVariants(Variants& variants, uint32_t wanted) {
  // Spelling variants come first and so take their room before the dictionaries do. A false result
  // means failure, not that nothing was found.
  const Charset charset = variants.search.database.charset;
  if (wanted & YKS_VARIANT_SCRIPT) {
    TermVariantAdd(variants, TermScriptVariant(variants.text, charset));
  }
  if (wanted & YKS_VARIANT_WIDTH) {
    TermVariantAdd(variants, TermWidthVariant(variants.text, charset));
  }
  // Unlike the relations, spellings count as tried whether or not they changed the text.
  variants.tried |= wanted & kSpellingVariants;
  for (const RelationVariant& kind : kRelationVariants) {
    // The test for room comes before the call, so a full list spares opening further dictionaries.
    if ((wanted & kind.bit) != 0 && !variants.IsFull() && !TermDictExpand(variants, kind)) {
      return false;
    }
  }
  if (variants.IsFull()) variants.tried = kNoMoreVariants;
  return true;
}

// `variants_tried` decides what TermTextPrepare may still look for on the new phrase, as it leaves
// out the bits that are set there.
QueryNode* NewPhrase(const QueryNode& node, std::string_view text, uint32_t variants_tried) {
  QueryNode& phrase = QueryNodeCloneForWord(node, text);
  phrase.eval.type = QueryNodeType::kPhrase;
  phrase.eval.variants_tried = variants_tried;
  return &phrase;
}

// `self` is the phrase on the node's own text, or null.
void BecomeVariants(const Variants& variants, QueryNode* self) {
  QueryNode& node = variants.node;
  std::vector<QueryNode*> phrases;
  for (const std::string& text : variants.texts) {
    // Variants get no variants of their own; otherwise synonyms of synonyms would be drawn in.
    phrases.push_back(NewPhrase(node, text, kNoMoreVariants));
  }
  if (self != nullptr) phrases.push_back(self);
  NodeMakeAlternatives(node, std::move(phrases));

  const uint64_t percent = variants.search.plan.request.variant_weight;
  const uint32_t weight = node.parsed.weight;
  if (percent == 0 || weight == 0 || variants.texts.empty()) return;
  // The product is taken in 64 bits, so a large weight cannot overflow. Weight 50 at 40 percent
  // gives 20; weight 3 at 20 percent gives 0, which is raised to 1 so that the variant keeps some
  // weight.
  const auto share =
      static_cast<uint32_t>(std::clamp<uint64_t>(weight * percent / 100, 1, UINT32_MAX));
  // If no child is left under the node, it carries the share itself. Otherwise the children carry
  // the weights, and only `self` keeps the full one.
  node.parsed.weight = node.children.empty() ? share : 1;
  for (QueryNode* phrase : node.children) phrase->parsed.weight = phrase == self ? weight : share;
}

// Numbers, dates and binary values have none.
bool HasVariants(const QueryNode& node) {
  const ColumnSlot* column = node.eval.column;
  return column != nullptr &&
         (IsPositionalType(column->dict.type) || IsStringType(column->dict.type));
}

}  // namespace

bool TermTextPrepare(QueryNode& node, bool add_self, std::string_view text, bool self_done) {
  // Bits that were tried on a larger text are masked out, so a word is not expanded again by a
  // relation that already served the whole.
  const uint32_t wanted = node.eval.root->search.plan.request.variants & ~node.eval.variants_tried;
  if (wanted == 0 || text.empty() || !HasVariants(node)) return true;
  Variants variants{node, std::string(text)};
  if (!CollectVariants(variants, wanted)) return false;
  // Stored even when nothing was found, so that a later call does not repeat the spellings.
  node.eval.variants_tried = variants.tried;
  if (variants.texts.empty()) return true;
  const uint32_t self_tried = self_done ? kNoMoreVariants : variants.tried;
  BecomeVariants(variants, add_self ? NewPhrase(node, variants.text, self_tried) : nullptr);
  return true;
}

bool DictionaryFunctionInit(QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  if (!HasVariants(node)) return Fail(ErrorCode::kWrongIndexKind);
  Variants variants{node, parsed.operand.text};
  // The name goes into the search context that the whole query shares, and it must be there before
  // CollectVariants opens the dictionary.
  if (!parsed.argument.text.empty()) {
    *DictionaryNameOf(variants.search, DictionaryKindOf(parsed.function)) = parsed.argument.text;
  }
  // Only ST stands for its operand as well, and so for the other ways of writing it.
  const bool add_self = parsed.function == FunctionCode::kSt;
  uint32_t wanted = add_self ? variants.search.plan.request.variants & kSpellingVariants : 0;
  for (const RelationVariant& kind : kRelationVariants) {
    if (kind.relation == parsed.function) wanted |= kind.bit;
  }
  if (!CollectVariants(variants, wanted)) return false;
  // The phrases replace the node's own term, and only then is the node prepared, so that
  // preparation sees the alternatives.
  BecomeVariants(variants, add_self ? NewPhrase(node, variants.text, kNoMoreVariants) : nullptr);
  return QueryNodePrepare(node);
}

}  // namespace kvo
