// From the names of columns to the slots in which a query searches them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compile/root_context.h"

namespace kvo {

// The slot of a column, which is made on first use if the user may read it.
ColumnSlot* ColumnResolve(RootQueryContext& root, const tagYKS_ColumnDict& column);
// Gives a whole subtree its column.
void NodeColumnAssign(QueryNode& node, ColumnSlot& column);

// An item of a column list, such as "title/3".
struct ColumnItem {
  std::string name;
  std::optional<uint32_t> weight;
};
std::vector<ColumnItem> SplitColumnItems(std::string_view text);

// Settles the root's default column, and the columns in which a term without one is searched.
bool RequestColumnListParse(RootQueryContext& root);

// The members of a group that the user may read, their weights multiplied by the group's.
std::optional<ColumnList> GroupMembers(const RootQueryContext& root, const WeightedColumn& group);

// The columns that a comparison's left side stands for, given its weight. For an unknown name the
// request decides; the list is empty where it has the comparison ignored.
std::optional<ColumnList> ComparedColumns(const RootQueryContext& root, std::string_view name,
                                          uint32_t weight);

// A weight times another, of which 0 is none given.
uint32_t CombineWeights(uint32_t weight, uint32_t given);

}  // namespace kvo
