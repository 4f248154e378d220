#include "compile/signature.h"

#include <algorithm>

#include "compile/column_expansion.h"
#include "compile/columns.h"
#include "compile/operand_text.h"
#include "compile/prepare.h"

namespace kvo {
namespace {

// ---- What is never cached ----

// These variants come from dictionaries, which may change while the database does not.
constexpr uint32_t kDictionaryVariants = 0x0FFF;

bool EndsWord(char c) { return IsAsciiSpace(c) || IsAsciiControl(c); }

// A word that the kernel reads as today or now, with or without an offset, or as the user. It may
// stand anywhere in a value, since each bound and item of a list, and each word of a function, is
// read by itself. Words that only hold such a name, as 'x$date' does, are words like any other.
bool NamesTimeOrUser(std::string_view value, Charset charset) {
  if (value.find('$') == value.npos) return false;
  const std::string bare = UnescapeOperand(value, charset);
  for (size_t at = 0; at < bare.size();) {
    while (at < bare.size() && (EndsWord(bare[at]) || bare[at] == '\'')) ++at;
    size_t end = at;
    while (end < bare.size() && !EndsWord(bare[end])) ++end;
    const std::string_view word = std::string_view(bare).substr(at, end - at);
    if (StartsWithIgnoringCase(word, "$DATE") || StartsWithIgnoringCase(word, "$TIME") ||
        EqualsIgnoringCase(word, "$USER")) {
      return true;
    }
    at = end;
  }
  return false;
}

// The texts as the node will search them. Where the database folds case, it is folded here too.
ParsedPart SearchedTexts(const tagYKS_DatabaseDict& database, const ParsedPart& parsed) {
  ParsedPart searched = parsed;
  ParsedTextsNormalise(searched, database.charset);
  if (!database.parse.case_sensitive) {
    for (NodeText* text : {&searched.term, &searched.operand, &searched.argument}) {
      text->text = ToLower(text->text, database.charset);
    }
  }
  return searched;
}

bool IsChangeable(const tagYKS_DatabaseDict& database, const QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  if (parsed.result_reference != kNoResult || IsDictionaryFunction(parsed.function)) return true;
  const ParsedPart searched = SearchedTexts(database, parsed);
  const auto names = [&](const std::string& text) {
    return NamesTimeOrUser(text, database.charset);
  };
  const std::vector<LexColumnEntry>& entries = node.restrictions.entries;
  return names(searched.term.text) || names(searched.operand.text) ||
         names(searched.argument.text) ||
         std::any_of(entries.begin(), entries.end(),
                     [&](const LexColumnEntry& entry) { return names(entry.value.text); });
}

// ---- Signing ----

// Where in the query a node stands.
enum class Setting {
  kFree,       // below plain operators only
  kConfined,   // below one that restricts where its operands meet
  kValue,      // on the right of a comparison, which gives it its columns
  kDateBound,  // the same, where columns of dates are less or greater than it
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

bool AddColumns(Draft& draft, const RootQueryContext& root, const ColumnList& list,
                bool* all_dates = nullptr) {
  Md5Add(draft.md5, list.columns.size(), list.combiner, list.spreads_operands);
  for (const WeightedColumn& column : list.columns) {
    const tagYKS_ColumnDict& dict = column.dict;
    if (dict.group != YKS_GROUP_NONE || IsPositionalType(dict.type)) return false;
    Md5Add(draft.md5, dict.id);
    draft.bears_on_weights |= dict.weight != 0 || dict.id == root.default_column;
    if (all_dates != nullptr) *all_dates &= IsDateType(dict.type);
  }
  return !list.columns.empty();
}

bool AddNamedColumn(Draft& draft, const RootQueryContext& root, std::string_view name,
                    uint32_t weight, bool* all_dates = nullptr) {
  draft.bears_on_weights |= weight != 0;
  const std::optional<ColumnList> columns = ComparedColumns(root, name, weight);
  return columns && AddColumns(draft, root, *columns, all_dates);
}

bool OrdersValues(OperatorCode op) {
  return op >= OperatorCode::kLess && op <= OperatorCode::kGreaterEqual;
}

// The left side of a comparison or of a column operator, and how its right side is read.
bool ColumnListSignature(Draft& draft, const RootQueryContext& root, const QueryNode& node,
                         Setting& value_setting) {
  value_setting = Setting::kValue;
  if (ComparesRecordId(node)) return true;
  const std::string names = OperandTextConvert(node.left->parsed.term.text, InternalCharset());
  if (FamilyOf(node.parsed.op) == OperatorFamily::kComparison) {
    bool all_dates = true;
    if (!AddNamedColumn(draft, root, names, node.left->parsed.weight, &all_dates)) return false;
    if (all_dates && OrdersValues(node.parsed.op)) value_setting = Setting::kDateBound;
    return true;
  }
  const std::vector<ColumnItem> items = SplitColumnItems(names);
  return std::all_of(items.begin(), items.end(), [&](const ColumnItem& item) {
    return AddNamedColumn(draft, root, item.name, item.weight.value_or(0));
  });
}

// A bound of a range of dates stands for the period that it names, however its parts are written:
// 2020.1.10 is 2020.01.10. The number of parts stays, since 2020.1 is a month.
bool AddDateBound(Draft& draft, const ParsedPart& term, Charset charset) {
  if (term.function != FunctionCode::kNone || term.is_list) return false;
  const std::string value = UnescapeOperand(term.term.text, charset);
  tagYKS_Date date{};
  const ErrorLock lock;
  const int parts = YKF_ParseDate(value.c_str(), charset, &date);
  if (parts <= 0) return false;
  Md5Add(draft.md5, term.function, parts, date.year, date.month, date.day, date.hour, date.minute,
         date.second);
  return true;
}

bool TermSignature(Draft& draft, const RootQueryContext& root, const ParsedPart& written,
                   Setting setting) {
  const tagYKS_DatabaseDict& database = root.search.database;
  const ParsedPart term = SearchedTexts(database, written);
  if (setting == Setting::kDateBound && AddDateBound(draft, term, database.charset)) return true;
  Md5Add(draft.md5, term.function, term.lower, term.upper, term.is_list, term.has_carriage_return);
  Md5AddText(draft.md5, term.term.text);
  Md5AddText(draft.md5, term.operand.text);
  Md5AddText(draft.md5, term.argument.text);
  if (setting == Setting::kValue || setting == Setting::kDateBound) return true;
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
    case OperatorFamily::kColumns: {
      Setting value_setting = Setting::kValue;
      return ColumnListSignature(draft, root, node, value_setting) &&
             AddOperand(draft, root, *node.right, value_setting);
    }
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
      std::any_of(root.tree.nodes.begin(), root.tree.nodes.end(), [&](const QueryNode& node) {
        return IsChangeable(root.search.database, node);
      })) {
    return;
  }
  const ErrorLock lock;
  root.signatures = std::make_shared<NodeSignatures>();
  if (const auto top = Sign(root, *root.tree.top, Setting::kFree))
    root.signatures->top = top->digest;
}

}  // namespace kvo
