#include "compile/signature.h"

#include <algorithm>

#include "compile/column_expansion.h"
#include "compile/columns.h"
#include "compile/operand_text.h"

namespace kvo {
namespace {

// ---- What is never cached ----

// These variants come from dictionaries, which may change while the database does not.
constexpr uint32_t kDictionaryVariants = 0x0FFF;

// However it is quoted or escaped, and wherever in a list it stands.
bool NamesTimeOrUser(std::string_view text) {
  if (text.find('$') == text.npos) return false;
  std::string bare;
  for (const char c : text) {
    if (c != '\\' && c != '\'' && c != '"') bare += AsciiUpper(c);
  }
  const auto is_named = [&](const char* word) { return bare.find(word) != bare.npos; };
  return is_named("$DATE") || is_named("$TIME") || is_named("$USER");
}

bool IsChangeable(const QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  const std::vector<LexColumnEntry>& entries = node.restrictions.entries;
  return parsed.result_reference != kNoResult || IsDictionaryFunction(parsed.function) ||
         NamesTimeOrUser(parsed.term.text) || NamesTimeOrUser(parsed.operand.text) ||
         NamesTimeOrUser(parsed.argument.text) ||
         std::any_of(entries.begin(), entries.end(),
                     [](const LexColumnEntry& entry) { return NamesTimeOrUser(entry.value.text); });
}

// ---- Signing ----

// Where in the query a node stands.
enum class Setting {
  kFree,      // below plain operators only
  kConfined,  // below one that restricts where its operands meet
  kValue,     // on the right of a comparison, which gives it its columns
};

// A signature in the making.
struct Draft {
  Md5 md5;
  bool bears_on_weights = false;
};

bool HasRestrictions(const Restrictions& asked) {
  return asked.same_column || asked.skips_title || asked.segment.is_set || asked.sentence.is_set ||
         asked.position.is_set || asked.span.is_set || asked.frequency.is_set ||
         !asked.entries.empty();
}

void PositionModifierPrint(Md5& md5, const Restrictions& asked) {
  Md5Add(md5, asked.same_column, asked.skips_title, asked.position_on_operand);
  for (const Restriction& one :
       {asked.segment, asked.sentence, asked.position, asked.span, asked.frequency}) {
    Md5Add(md5, one.is_set, one.relation, one.value);
  }
  Md5Add(md5, asked.entries.size());
  for (const LexColumnEntry& entry : asked.entries) {
    Md5Add(md5, entry.relation, entry.is_negated);
    for (const std::string* text : {&entry.name, &entry.second_name, &entry.value.text}) {
      Md5AddText(md5, *text);
    }
  }
}

bool AddColumns(Draft& draft, const RootQueryContext& root, const ColumnList& list) {
  Md5Add(draft.md5, list.columns.size(), list.combiner, list.spreads_operands);
  for (const WeightedColumn& column : list.columns) {
    const tagYKS_ColumnDict& dict = column.dict;
    if (dict.group != YKS_GROUP_NONE || IsPositionalType(dict.type)) return false;
    Md5Add(draft.md5, dict.id);
    draft.bears_on_weights |= dict.weight != 0 || dict.id == root.default_column;
  }
  return !list.columns.empty();
}

bool AddNamedColumn(Draft& draft, const RootQueryContext& root, std::string_view name,
                    uint32_t weight) {
  draft.bears_on_weights |= weight != 0;
  const std::optional<ColumnList> columns = ComparedColumns(root, name, weight);
  return columns && AddColumns(draft, root, *columns);
}

// The left side of a comparison or of a column operator.
bool ColumnListSignature(Draft& draft, const RootQueryContext& root, const QueryNode& node) {
  if (ComparesRecordId(node)) return true;
  const std::string names = OperandTextConvert(node.left->parsed.term.text, InternalCharset());
  if (FamilyOf(node.parsed.op) == OperatorFamily::kComparison) {
    return AddNamedColumn(draft, root, names, node.left->parsed.weight);
  }
  const std::vector<ColumnItem> items = SplitColumnItems(names);
  return std::all_of(items.begin(), items.end(), [&](const ColumnItem& item) {
    return AddNamedColumn(draft, root, item.name, item.weight.value_or(0));
  });
}

// A function reads its arguments in its own way, so they count as they were written.
bool TermSignature(Draft& draft, const RootQueryContext& root, const ParsedPart& term,
                   Setting setting) {
  const auto normalise = term.is_list ? OperandRangeConvert : OperandTextConvert;
  Md5Add(draft.md5, term.function, term.lower, term.upper, term.is_list, term.has_carriage_return);
  Md5AddText(draft.md5, normalise(term.term.text, root.search.database.charset));
  Md5AddText(draft.md5, term.operand.text);
  Md5AddText(draft.md5, term.argument.text);
  if (setting == Setting::kValue) return true;
  draft.bears_on_weights = true;
  return AddColumns(draft, root, root.request_columns);
}

std::optional<NodeSignature> Sign(RootQueryContext& root, const QueryNode& node, Setting setting);

bool AddOperand(Draft& draft, RootQueryContext& root, const QueryNode& operand, Setting setting) {
  const std::optional<NodeSignature> signature = Sign(root, operand, setting);
  if (!signature) return false;
  Md5Add(draft.md5, signature->digest);
  draft.bears_on_weights |= signature->bears_on_weights;
  return true;
}

// An operand that has no signature does not keep the others from getting theirs.
bool OperatorSignature(Draft& draft, RootQueryContext& root, const QueryNode& node,
                       Setting setting) {
  const bool is_plain =
      FamilyOf(node.parsed.op) != OperatorFamily::kPre && !HasRestrictions(node.restrictions);
  if (setting == Setting::kFree && !is_plain) setting = Setting::kConfined;
  bool is_signed = true;
  for (const QueryNode* child : node.children)
    is_signed &= AddOperand(draft, root, *child, setting);
  return is_signed;
}

bool AddContent(Draft& draft, RootQueryContext& root, const QueryNode& node, Setting setting) {
  switch (FamilyOf(node.parsed.op)) {
    case OperatorFamily::kTerm:
      return TermSignature(draft, root, node.parsed, setting);
    case OperatorFamily::kComparison:
    case OperatorFamily::kColumns:
      return ColumnListSignature(draft, root, node) &&
             AddOperand(draft, root, *node.right, Setting::kValue);
    default:
      return OperatorSignature(draft, root, node, setting);
  }
}

// An operand goes in by its digest, so that the work is linear in the size of the query.
std::optional<NodeSignature> Sign(RootQueryContext& root, const QueryNode& node, Setting setting) {
  Draft draft;
  if (!AddContent(draft, root, node, setting)) return std::nullopt;
  Md5Add(draft.md5, node.parsed.op);
  PositionModifierPrint(draft.md5, node.restrictions);
  const NodeSignature signature{Md5Final(draft.md5), draft.bears_on_weights};
  if (setting == Setting::kFree) root.signatures->operands.emplace(&node, signature);
  return signature;
}

}  // namespace

void NodeSignatureBuild(RootQueryContext& root) {
  const SearchPlan& plan = root.search.plan;
  // An incremental search estimates its hits from the nodes as they are.
  if (plan.lists_words || plan.is_incremental ||
      (plan.request.variants & kDictionaryVariants) != 0 ||
      std::any_of(root.tree.nodes.begin(), root.tree.nodes.end(), IsChangeable)) {
    return;
  }
  const ErrorLock lock;
  root.signatures = std::make_shared<NodeSignatures>();
  if (const auto top = Sign(root, *root.tree.top, Setting::kFree))
    root.signatures->top = top->digest;
}

}  // namespace kvo
