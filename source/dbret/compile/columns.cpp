/*
 * Turns column names, groups and defaults into weighted lists of dictionary entries, and entries
 * into slots on the root. RequestColumnListParse has to come first, since ComparedColumns may fall
 * back on the columns that it settles. ColumnResolve keeps one slot for each column id; nodes
 * point to it, and an index opened through one node stays there for the others. Failed lookups
 * leave an error behind, and its code decides whether an unknown name gets a second chance.
 */
#include "compile/columns.h"

#include <algorithm>

#include "compile/prepare.h"

namespace kvo {
namespace {

constexpr std::string_view kAllTextGroup = "$DUMMY";
constexpr std::string_view kCombiners = "*+-^";

bool MeansAllText(std::string_view name) {
  return name == "*" || EqualsIgnoringCase(name, kAllTextGroup);
}

void ColumnIdListAdd(ColumnList& list, const tagYKS_ColumnDict& column, uint32_t weight) {
  const auto is_same = [&](const WeightedColumn& listed) { return listed.dict.id == column.id; };
  // A column named twice keeps its first weight: "title/3, title/5" counts 3.
  if (std::none_of(list.columns.begin(), list.columns.end(), is_same)) {
    list.columns.push_back({column, weight});
  }
}

bool AddTextColumns(const ColumnSource& source, ColumnList& list, uint32_t weight) {
  const auto columns = ListColumns(source);
  if (!columns) return false;
  bool is_any = false;
  for (const tagYKS_ColumnDict& column : *columns) {
    // Unsuitable columns, and those the user may not read, are passed over without an error; only
    // when none is left does the call fail.
    const bool is_text = column.group == YKS_GROUP_NONE && IsPositionalType(column.type);
    if (!is_text || !column.is_indexed || column.is_hidden || !MayReadColumn(source, column)) {
      continue;
    }
    ColumnIdListAdd(list, column, weight);
    // Set even if the column was in the list before, so "title, *" does not fail where title is
    // the only text column.
    is_any = true;
  }
  return is_any || Fail(ErrorCode::kNoTextColumn, SourceName(source));
}

bool ColumnIdListAddName(const ColumnSource& source, ColumnList& list, std::string_view name,
                         uint32_t weight) {
  if (MeansAllText(name)) return AddTextColumns(source, list, weight);
  tagYKS_ColumnDict column{};
  if (!LookUpColumn(source, 0, name, column)) return false;
  ColumnIdListAdd(list, column, weight);
  return true;
}

bool ColumnListParse(const ColumnSource& source, std::span<const ColumnItem> items,
                     ColumnList& list) {
  return std::all_of(items.begin(), items.end(), [&](const ColumnItem& item) {
    // An item without a weight counts 1 here, while comparisons pass 0 for none given.
    return ColumnIdListAddName(source, list, item.name, item.weight.value_or(1));
  });
}

void ScaleWeights(ColumnList& list, uint32_t weight) {
  for (WeightedColumn& column : list.columns) column.weight = CombineWeights(column.weight, weight);
}

// A group names its members as the database does, but rights on a view name the view's columns. A
// member that the view does not show by itself is read by the right to the group.
bool TakeViewRights(const ColumnSource& source, const tagYKS_ColumnDict& group, ColumnList& list) {
  const auto shown = ListColumns(source);
  if (!shown) return false;
  for (WeightedColumn& member : list.columns) {
    const auto is_member = [&](const auto& column) { return column.id == member.dict.id; };
    const auto found = std::find_if(shown->begin(), shown->end(), is_member);
    const tagYKS_ColumnDict& behind = found != shown->end() ? *found : group;
    // Only the rights are replaced. The id stays the member's, as slots and indexes go by it.
    member.dict.view_column_id = behind.view_column_id;
    member.dict.is_public = behind.is_public;
  }
  return true;
}

const char* DictionaryColumnName(uint32_t kind) {
  switch (kind) {
    case YKS_KIND_THESAURUS:
      return "CTM";
    case YKS_KIND_SYNONYMS:
      return "STM";
    case YKS_KIND_ANTONYMS:
      return "ATM";
    default:
      return nullptr;
  }
}

// Leaves the list empty when there is no default.
bool AddDefaultColumn(const SearchContext& search, ColumnList& list) {
  const bool is_view = search.view != nullptr;
  const char* name = is_view ? nullptr : DictionaryColumnName(search.database.kind);
  if (name != nullptr) return ColumnIdListAddName(search.source, list, name, 1);
  const uint32_t id = is_view ? search.view->default_column : search.database.default_column;
  // Id 0 means that there is no default, which is a success with an empty list.
  return id == 0 || LookUpColumn(search.source, id, {}, list.columns.emplace_back().dict);
}

bool AddMissingColumn(const RootQueryContext& root, std::string_view name, uint32_t weight,
                      ColumnList& list) {
  const SearchContext& search = root.search;
  if (search.plan.missing_column == MissingColumn::kFails) return Fail(ErrorCode::kNoColumn, name);
  // The failed lookup left its error behind. It is cleared because the request says how to go on
  // without the column.
  Y_ClearError();
  switch (search.plan.missing_column) {
    case MissingColumn::kMatchesNothing:
      // An entry with id 0, in which nothing matches. An empty list would have the comparison
      // ignored instead.
      list.columns.emplace_back();
      return true;
    case MissingColumn::kAllText:
      return AddTextColumns(search.source, list, CombineWeights(1, weight));
    case MissingColumn::kOtherColumn:
      return ColumnIdListAddName(search.source, list, search.plan.fallback_column, weight);
    case MissingColumn::kDefaultColumns:
      // Takes over the combiner and the spreading of the request's list along with its columns.
      list = root.request_columns;
      ScaleWeights(list, weight);
      return !list.columns.empty() ||
             Fail(ErrorCode::kNoColumnToSearch, FieldText(search.database.name));
    default:
      // The list stays empty, by which CompNodePrepare knows that the comparison is ignored.
      return true;
  }
}

}  // namespace

uint32_t CombineWeights(uint32_t weight, uint32_t given) {
  // Multiplied in 64 bits and capped, as 70000 times 70000 would overflow 32. The arguments are
  // not interchangeable: 3 with 0 given stays 3, but 0 with 3 given is 0.
  return static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{weight} * std::max(given, 1u), UINT32_MAX));
}

ColumnSlot* ColumnResolve(RootQueryContext& root, const tagYKS_ColumnDict& column) {
  for (ColumnSlot& slot : root.slots) {
    if (slot.dict.id == column.id) return &slot;
  }
  // The right to read is checked only when the slot is made; later nodes on the column find it
  // above.
  if (!ColumnReadCheck(root.search.source, column)) return nullptr;
  const auto number = static_cast<uint32_t>(root.slots.size());
  // Nodes keep this address, so adding a slot must not move the earlier ones.
  return &root.slots.emplace_back(ColumnSlot{.dict = column, .number = number});
}

void NodeColumnAssign(QueryNode& node, ColumnSlot& column) {
  node.eval.column = &column;
  for (QueryNode* child : node.children) NodeColumnAssign(*child, column);
  // The left side is left out, as it names the column and is not searched.
  if (node.right != nullptr) NodeColumnAssign(*node.right, column);
}

tagYKS_INDEXDesc* ColumnIndexOpen(RootQueryContext& root, ColumnSlot& column) {
  if (column.index) return column.index.get();
  const SearchContext& search = root.search;
  column.index.reset(YKF_OpenDBIndex(search.database.id, column.dict.id));
  if (!column.index) return nullptr;
  // Set once, when the index is opened, since these hold for the whole request.
  column.index->word_limit = search.plan.request.index_word_limit;
  column.index->user = search.plan.user.id;
  return column.index.get();
}

tagYKS_INDEXDesc* NodeIndexOpen(QueryNode& node) {
  constexpr int32_t kNodeWithoutColumn = 7003;
  if (node.eval.column == nullptr) {
    FailAtMark(ErrorCode::kInternal, kNodeWithoutColumn);
    return nullptr;
  }
  tagYKS_INDEXDesc* index = ColumnIndexOpen(*node.eval.root, *node.eval.column);
  // Nodes on the same column share this descriptor, so the flag is set at each call and holds
  // until another node asks for the index.
  if (index != nullptr) index->is_cut = node.eval.is_cut;
  return index;
}

std::vector<ColumnItem> SplitColumnItems(std::string_view text) {
  std::vector<ColumnItem> items;
  for (const std::string& piece : SplitList(text, ",;", InternalCharset())) {
    const std::string_view item = piece;
    const size_t slash = item.find('/');
    // "title/3" gives title with weight 3. If no whole number follows the slash, the slash stays
    // part of the name and no weight is given.
    const auto weight =
        slash == item.npos ? std::nullopt : WholeNumber(TrimSpace(item.substr(slash + 1)));
    items.push_back({std::string(TrimSpace(weight ? item.substr(0, slash) : item)), weight});
  }
  return items;
}

bool RequestColumnListParse(RootQueryContext& root) {
  const SearchContext& search = root.search;
  ColumnList list;
  if (!AddDefaultColumn(search, list)) return false;
  // Taken before the request's own columns replace the list, so it is the default of the view or
  // database even then.
  root.default_column = list.columns.empty() ? 0 : list.columns.front().dict.id;
  if (!search.plan.columns.empty()) {
    const tagYKS_RetrieveDBRec& request = search.plan.request;
    list = {.combiner = request.column_operator != 0 ? request.column_operator : '+',
            .spreads_operands = request.column_mode != 0};
    if (!ColumnListParse(search.source, SplitColumnItems(search.plan.columns), list)) return false;
  }
  root.request_columns = std::move(list);
  return true;
}

std::optional<ColumnList> GroupMembers(const RootQueryContext& root, const WeightedColumn& group) {
  const ColumnSource& source = root.search.source;
  if (!ColumnReadCheck(source, group.dict)) return std::nullopt;
  const KitBlock<char> text(YKF_GetColumnAttrib(source.database, group.dict.id));
  if (!text) return std::nullopt;

  ColumnList list{.spreads_operands = group.dict.group == YKS_GROUP_TOGETHER};
  std::vector<ColumnItem> items = SplitColumnItems(text.get());
  // A last item that begins with a combiner is no member: "title, body, *" is title and body,
  // joined by '*'. For this reason "*" in last place does not mean all the text.
  if (!items.empty() && items.back().name.find_first_of(kCombiners) == 0) {
    list.combiner = items.back().name.front();
    items.pop_back();
  }
  ColumnSource database = source;
  database.view = 0;
  if (!ColumnListParse(database, items, list)) return std::nullopt;
  if (source.view != 0 && !TakeViewRights(source, group.dict, list)) return std::nullopt;
  // A member "title/3" in a group of weight 2 counts 6, and 3 if the group was given none.
  ScaleWeights(list, group.weight);
  return list;
}

std::optional<ColumnList> ComparedColumns(const RootQueryContext& root, std::string_view name,
                                          uint32_t weight) {
  ColumnList list;
  // Like the members of any group, those of all the text count without being given a weight.
  if (MeansAllText(name)) weight = CombineWeights(1, weight);
  if (ColumnIdListAddName(root.search.source, list, name, weight)) return list;
  // Only an unknown name is left to the request to decide; after another error the comparison
  // fails.
  if (LastError() == ErrorCode::kNoColumn && AddMissingColumn(root, name, weight, list))
    return list;
  return std::nullopt;
}

}  // namespace kvo
