// What the node types call back into compilation: an operator prepares its operands, a term
// becomes several.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compile/root_context.h"

namespace kvo {

// Gives the node its column and type, and runs the type's init. A node that has a type already
// goes straight to that init; one that has been initialised is left as it is.
bool QueryNodePrepare(QueryNode& node);

// A new node, owned by the root, with the parsed part and restrictions of `node` and, of its
// evaluation part, the root, column, index mode, unit kind, variants tried, and the cut, excluded
// and essential marks. It has no type and no children.
QueryNode& QueryNodeClone(const QueryNode& node);
// The same without the node's texts, function and list mark: a plain term that searches `word`.
QueryNode& QueryNodeCloneForWord(const QueryNode& node, std::string_view word);
// Makes such a clone out of one that is no longer needed.
void QueryNodeReuseForWord(QueryNode& clone, const QueryNode& node, std::string_view word);
// A clone of a whole subtree that is still to be prepared.
QueryNode& QueryTreeCloneToPool(const QueryNode& node);
// Releases the states of a subtree, which then yields nothing. Its rows stay.
void QueryNodeFree(QueryNode& node);
// Makes `node` what `child` is, state, row and operands included.
void QueryNodeBecome(QueryNode& node, QueryNode& child);

// Make a node one that matches no record, or every record.
void NodeMakeEmpty(QueryNode& node);
bool NodeMakeAllRecords(QueryNode& node);
// Makes a term stand for whichever of its clones matches. It is then still to be prepared.
void NodeMakeAlternatives(QueryNode& node, std::vector<QueryNode*> alternatives);
// The type that evaluates an operator of the PRE, AND, XOR, NOT or OR family.
QueryNodeType OperatorNodeType(OperatorCode code);
// Makes a node an operator without restrictions or column, still to be prepared.
void NodeMakeOperator(QueryNode& node, OperatorCode code, std::vector<QueryNode*> operands);

// The text that the node searches: its word, else its term, else its operand.
const std::string& NodeSearchText(const QueryNode& node);
// Brings the node's texts into the form that compile/operand_text.h describes, once.
void NodeNormaliseTexts(QueryNode& node);
// The same for the texts of a term or a function call, as the database's character set has them.
void ParsedTextsNormalise(ParsedPart& parsed, Charset charset);

tagYKS_INDEXDesc* ColumnIndexOpen(RootQueryContext& root, ColumnSlot& column);
// The index of the node's column, told whether the node is cut.
tagYKS_INDEXDesc* NodeIndexOpen(QueryNode& node);
// Sets the index mode from the node's column, which it takes from its operands if they share one.
void NodeIndexModeSet(QueryNode& node);

// The end of every operator's init: settles its column, unit kind, `is_positional` and
// `needs_check`.
bool OperatorNodeInit(QueryNode& node);
// Frees the operands that are dropped or have no record (never a NOT's first). When none is left
// the node becomes a record-id set; a LIKE passes its threshold for that.
bool NodeChildrenPrune(QueryNode& node, uint32_t like_threshold = 0);
// Gives the node a row, and points its `hits` at the row's list. A term has its estimate by then.
void NodeTableRegister(QueryNode& node);

}  // namespace kvo
