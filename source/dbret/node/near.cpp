// NEAR: the words that lie around a word in the index.
#include <algorithm>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/index_walk.h"
#include "node/node_types.h"
#include "node/term_list.h"

namespace kvo {

// Turns the node into an operator over neighbouring index words: the walk collects terms, which
// then become the children and are prepared.
bool YKF_near_Init(QueryNode& node) {
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) {
    // An error that is already pending is left to stand; only without one is the index kind to
    // blame.
    return !Y_ExistError(Y_ERROR_CLASS_FATAL) && Fail(ErrorCode::kWrongIndexKind, " YKF_near_Init");
  }
  const std::optional<uint32_t> count = WholeNumber(node.parsed.argument.text, 1);
  if (!count) return Fail(ErrorCode::kBadFunctionArgument, node.parsed.argument.text);
  uint32_t wanted = std::min<uint32_t>(*count, INT32_MAX);

  const SearchContext& search = node.eval.root->search;
  const std::string centre = UnescapeOperand(node.parsed.operand.text, search.database.charset);
  TermList terms{node, *index};
  StepPoll poll{search.plan.watch};
  const auto take = [&](const char* word, const tagYKS_INDEXInfo& info) {
    if (!NodeTermListAdd(terms, word, info)) return WalkStep::kFailed;
    // Ends the walk at the last word wanted. With a count of 7, WordsFrom is given 7 / 2 = 3
    // before the walk starts counting down.
    return --wanted == 0 ? WalkStep::kDone : WalkStep::kGoOn;
  };
  return WalkIndex(*index, WordsFrom(centre.c_str(), wanted / 2), poll, take) &&
         NodeChildrenFlatten(terms) && QueryNodePrepare(node);
}

}  // namespace kvo
