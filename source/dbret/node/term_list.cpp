/*
 * Collects any number of index words for one node while keeping few of them open. Each word is
 * opened as a term, full batches of terms are merged into record lists, and full batches of lists
 * are merged again. Nodes emptied by a merge are reused for later words. Flattening comes last: it
 * takes the collected state away and joins what is left with the node's existing children.
 */
#include "node/term_list.h"

#include <vector>

#include "compile/prepare.h"
#include "node/list_node.h"
#include "node/node_types.h"

namespace kvo {

struct TermBatches {
  std::vector<QueryNode*> terms;  // open, and in no list yet
  std::vector<QueryNode*> lists;
  // Saves cloning a new node for each word.
  std::vector<QueryNode*> spare;  // what went into a list, to be used again
  size_t word_count = 0;
  // Some word was too frequent to be used. This counts only if nothing else is left.
  bool has_dropped = false;
};

namespace {

constexpr size_t kTermsPerList = 1000;
constexpr size_t kListsPerList = 100;
constexpr size_t kWordsPerPoll = 256;

QueryNode& TakeNode(TermList& list, std::string_view word) {
  std::vector<QueryNode*>& spare = list.batches->spare;
  if (spare.empty()) spare.push_back(&QueryNodeCloneForWord(list.node, {}));
  QueryNode& node = *spare.back();
  spare.pop_back();
  QueryNodeReuseForWord(node, list.node, word);
  // The word comes from the index itself, so no other forms of it are to be tried.
  node.eval.variants_tried = kNoMoreVariants;
  NodeIndexModeSet(node);
  return node;
}

// The node's row stays for the hits that name it, but without the room for hits of its own.
void GiveBack(TermBatches& batches, QueryNode& node) {
  if (node.eval.hits != nullptr) *node.eval.hits = {};
  QueryNodeFree(node);
  batches.spare.push_back(&node);
}

// Replaces the nodes of a batch by one record list.
bool TermBatchCollapse(TermList& list, std::vector<QueryNode*>& batch) {
  QueryNode& merged = TakeNode(list, {});
  if (!RecordListGather(merged, batch)) return false;
  for (QueryNode* node : batch) GiveBack(*list.batches, *node);
  // `batch` may be `lists` itself, so it must be cleared before the merged list is added, or that
  // list would be lost.
  batch.clear();
  if (!merged.eval.is_empty) list.batches->lists.push_back(&merged);
  return true;
}

}  // namespace

bool NodeTermListAdd(TermList& list, std::string_view word, const tagYKS_INDEXInfo& info) {
  // Made here, where the type is complete; the header only declares it.
  if (!list.batches) list.batches = std::make_shared<TermBatches>();
  TermBatches& batches = *list.batches;
  const SearchContext& search = list.node.eval.root->search;
  if (++batches.word_count % kWordsPerPoll == 0 && QueryCheckInterrupt(search)) return false;

  QueryNode& term = TakeNode(list, word);
  term.eval.type = QueryNodeType::kTerm;
  if (!TermNodeOpen(term, info, list.index, true)) return false;
  if (term.eval.is_dropped || term.eval.is_empty) {
    batches.has_dropped |= term.eval.is_dropped;
    GiveBack(batches, term);
    return true;
  }
  batches.terms.push_back(&term);
  if (batches.terms.size() == kTermsPerList && !TermBatchCollapse(list, batches.terms)) {
    return false;
  }
  // At 100 lists they become one, which then counts as the first of the next hundred.
  return batches.lists.size() < kListsPerList || TermBatchCollapse(list, batches.lists);
}

bool NodeChildrenFlatten(TermList& list) {
  QueryNode& node = list.node;
  const TermBatches batches = list.batches ? std::move(*list.batches) : TermBatches{};
  list.batches.reset();
  std::vector<QueryNode*> operands = std::exchange(node.children, {});
  operands.insert(operands.end(), batches.terms.begin(), batches.terms.end());
  operands.insert(operands.end(), batches.lists.begin(), batches.lists.end());
  // If only words that were too frequent were found, the node stands for all records and not for
  // none.
  if (operands.empty() && batches.has_dropped) {
    node.eval.is_dropped = true;
    return NodeMakeAllRecords(node);
  }
  NodeMakeAlternatives(node, std::move(operands));
  return true;
}

}  // namespace kvo
