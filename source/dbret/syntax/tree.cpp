// Copying, converting and flattening parsed trees. A chain of operators is as deep as it is long,
// so nothing here recurses.
#include "syntax/tree.h"

#include <algorithm>
#include <utility>

#include "syntax/parser.h"

namespace kvo {
namespace {

// A comparison or column operator: names on its left, a value on its right.
bool ComparesColumns(const QueryNode& node) {
  const OperatorFamily family = FamilyOf(node.parsed.op);
  return family == OperatorFamily::kComparison || family == OperatorFamily::kColumns;
}

// Each entry pairs an original with the pointer that is to name its copy, so copies are linked as
// they are made. Those pointers lie inside nodes of `tree.nodes`, whose elements must therefore
// not move when it grows. A null `top` gives null.
QueryNode* CopyInto(QueryTree& tree, const QueryNode* top) {
  QueryNode* copied_top = nullptr;
  std::vector<std::pair<const QueryNode*, QueryNode**>> waiting{{top, &copied_top}};
  while (!waiting.empty()) {
    const auto [original, link] = waiting.back();
    waiting.pop_back();
    if (original == nullptr) continue;
    QueryNode& copy = tree.nodes.emplace_back();
    *link = &copy;
    copy.parsed = original->parsed;
    copy.restrictions = original->restrictions;
    // Sized before the addresses of its slots go onto the stack, since growing it later would
    // invalidate them.
    copy.children.resize(original->children.size());
    for (size_t i = 0; i < copy.children.size(); ++i) {
      waiting.emplace_back(original->children[i], &copy.children[i]);
    }
    waiting.emplace_back(original->left, &copy.left);
    waiting.emplace_back(original->right, &copy.right);
  }
  return copied_top;
}

// Every node but those that name columns.
std::vector<QueryNode*> SearchedNodes(QueryNode& top) {
  std::vector<QueryNode*> nodes{&top};
  // By index, because the loop appends to the vector it walks and that may reallocate it; `node`
  // refers to the tree's node and stays valid.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const QueryNode& node = *nodes[i];
    if (node.left != nullptr && !ComparesColumns(node)) nodes.push_back(node.left);
    if (node.right != nullptr) nodes.push_back(node.right);
    nodes.insert(nodes.end(), node.children.begin(), node.children.end());
  }
  return nodes;
}

struct ConvertedText {
  NodeText* place;
  std::string text;
};

// Starts from the pristine text and its source character set, so repeated changes add up no
// losses. The node itself is left alone: results gather in `converted`, and the first text that
// cannot be converted gives false.
bool ConvertNodeTexts(QueryNode& node, Charset charset, std::vector<ConvertedText>& converted) {
  ParsedPart& parsed = node.parsed;
  const auto convert = [&](NodeText& place) {
    if (place.pristine.empty()) return true;
    std::optional<std::string> text = ConvertText(place.pristine, parsed.source_charset, charset);
    if (text) converted.push_back({&place, std::move(*text)});
    return text.has_value();
  };
  for (LexColumnEntry& entry : node.restrictions.entries) {
    if (!convert(entry.value)) return false;
  }
  const bool argument_is_name = IsDictionaryFunction(parsed.function);
  return convert(parsed.term) && convert(parsed.operand) &&
         (argument_is_name || convert(parsed.argument));
}

// Moves the operands of a chain of like operators, in the order of the text, to its top.
void CollectOperands(QueryNode& top, std::vector<QueryNode*>& operands) {
  struct Side {
    QueryNode* node;
    bool is_taken_over;
  };
  std::vector<Side> waiting{{&top, true}};
  while (!waiting.empty()) {
    const auto [node, is_taken_over] = waiting.back();
    waiting.pop_back();
    if (!is_taken_over) {
      operands.push_back(node);
      continue;
    }
    // Right is pushed first so that left is popped first: "(a AND b) AND c" yields a, b, c.
    for (QueryNode* side : {node->right, node->left}) {
      waiting.push_back({side, TakesOverOperands(*node, *side)});
    }
    node->left = node->right = nullptr;
  }
}

}  // namespace

// The operator must be set before the call, as it helps decide `has_comparison`. Operands of depth
// 3 and 1 give depth 4.
void JoinOperands(QueryNode& node, QueryNode& left, QueryNode& right) {
  node.left = &left;
  node.right = &right;
  node.parsed.depth = std::max(left.parsed.depth, right.parsed.depth) + 1;
  node.parsed.reference_count = left.parsed.reference_count + right.parsed.reference_count;
  node.parsed.has_comparison =
      ComparesColumns(node) || left.parsed.has_comparison || right.parsed.has_comparison;
}

// `side` must be the child itself, not a copy, because a right operand is told by its address. A
// node without a left operand is a leaf or already flattened, and stays whole.
bool TakesOverOperands(const QueryNode& node, const QueryNode& side) {
  if (side.left == nullptr) return false;
  // What "a - (b - c)" takes away is not b and c.
  if (FamilyOf(node.parsed.op) == OperatorFamily::kNot && &side == node.right) return false;
  return side.parsed.op == node.parsed.op && side.restrictions == node.restrictions;
}

QueryTree QueryExprCopy(const QueryTree& tree) {
  QueryTree copy;
  copy.top = CopyInto(copy, tree.top);
  return copy;
}

// Neither tree may be empty. The new top takes its character sets from `first`, while the copied
// nodes keep their own.
QueryTree QueryExprAnd(const QueryTree& first, const QueryTree& second) {
  QueryTree both;
  QueryNode& top = both.nodes.emplace_back();
  top.parsed.op = OperatorCode::kAnd;
  top.parsed.source_charset = first.top->parsed.source_charset;
  top.parsed.charset = first.top->parsed.charset;
  QueryNode& left = *CopyInto(both, first.top);
  JoinOperands(top, left, *CopyInto(both, second.top));
  both.top = &top;
  return both;
}

// All or nothing: the new texts are stored only after the last of them has been converted, so a
// false leaves the tree unchanged.
bool ExprTreeChangeCharset(QueryTree& tree, Charset charset) {
  if (tree.top == nullptr || charset == kNoCharset) return true;
  std::vector<QueryNode*> nodes = SearchedNodes(*tree.top);
  // Nodes already in the wanted set keep their text and their `is_normalised`.
  std::erase_if(nodes, [&](const QueryNode* node) { return node->parsed.charset == charset; });
  std::vector<ConvertedText> converted;
  for (QueryNode* node : nodes) {
    if (!ConvertNodeTexts(*node, charset, converted)) return false;
  }
  for (auto& [place, text] : converted) place->text = std::move(text);
  for (QueryNode* node : nodes) {
    node->parsed.charset = charset;
    node->parsed.is_normalised = false;
  }
  return true;
}

void QueryTreeFlatten(QueryTree& tree) {
  if (tree.top == nullptr) return;
  std::vector<QueryNode*> waiting{tree.top};
  while (!waiting.empty()) {
    QueryNode& node = *waiting.back();
    waiting.pop_back();
    if (ComparesColumns(node)) {
      waiting.push_back(node.right);
    } else if (node.left != nullptr) {
      // Collected operands are those that this node could not take over, so each is visited as the
      // possible top of a chain of its own.
      CollectOperands(node, node.children);
      waiting.insert(waiting.end(), node.children.begin(), node.children.end());
    }
  }
}

}  // namespace kvo
