#include <algorithm>
#include <utility>

#include "jxrkit.h"

namespace {

using Node = tagS_AVLNode;
using Side = Node* Node::*;

struct Key {
  int CompareWith(const Node* node) const { return compare(key, node, context); }

  const void* key;
  Y_AVLCompare compare;
  void* context;
};

int32_t Height(const Node* node) { return node ? node->height : 0; }

void UpdateHeight(Node& node) { node.height = 1 + std::max(Height(node.left), Height(node.right)); }

Side Opposite(Side side) { return side == &Node::left ? &Node::right : &Node::left; }

// Makes the child on `side` the top of the subtree.
void Lift(Node*& top, Side side) {
  Node* child = top->*side;
  top->*side = std::exchange(child->*Opposite(side), top);
  UpdateHeight(*top);
  UpdateHeight(*child);
  top = child;
}

void Rebalance(Node*& top) {
  const int32_t lean = Height(top->left) - Height(top->right);
  if (lean >= -1 && lean <= 1) return UpdateHeight(*top);
  const Side heavy = lean > 0 ? &Node::left : &Node::right;
  Node*& child = top->*heavy;
  if (Height(child->*Opposite(heavy)) > Height(child->*heavy)) Lift(child, Opposite(heavy));
  Lift(top, heavy);
}

Node* Insert(Node*& top, const Key& key, Node* node) {
  if (!top) {
    *node = {.height = 1};
    return top = node;
  }
  const int order = key.CompareWith(top);
  if (order == 0) return top;
  Node* found = Insert(order < 0 ? top->left : top->right, key, node);
  if (found == node) Rebalance(top);
  return found;
}

Node* UnlinkFirst(Node*& top) {
  if (!top->left) return std::exchange(top, top->right);
  Node* first = UnlinkFirst(top->left);
  Rebalance(top);
  return first;
}

Node* Unlink(Node*& top, const Key& key) {
  if (!top) return nullptr;
  Node* found = top;
  if (const int order = key.CompareWith(top); order != 0) {
    found = Unlink(order < 0 ? top->left : top->right, key);
  } else if (!top->right) {
    return std::exchange(top, top->left);
  } else {
    top = UnlinkFirst(found->right);
    top->left = found->left;
    top->right = found->right;
  }
  Rebalance(top);
  return found;
}

bool Travel(Node* top, int (*visit)(Node*, void*), void* context) {
  return !top || (Travel(top->left, visit, context) && visit(top, context) &&
                  Travel(top->right, visit, context));
}

}  // namespace

tagS_AVLNode* Y_AVLSearchTree(tagS_AVLNode* root, const void* key, Y_AVLCompare compare,
                              void* context) {
  while (root) {
    const int order = compare(key, root, context);
    if (order == 0) break;
    root = order < 0 ? root->left : root->right;
  }
  return root;
}

tagS_AVLNode* Y_AVLInsertTree(tagS_AVLNode** root, const void* key, tagS_AVLNode* node,
                              Y_AVLCompare compare, void* context) {
  return Insert(*root, {key, compare, context}, node);
}

tagS_AVLNode* Y_AVLDeleteNode(tagS_AVLNode** root, const void* key, Y_AVLCompare compare,
                              void* context) {
  return Unlink(*root, {key, compare, context});
}

void Y_AVLDeleteTree(tagS_AVLNode** root, void (*release)(tagS_AVLNode*, void* context),
                     void* context) {
  Node* top = std::exchange(*root, nullptr);
  if (!top || !release) return;
  Y_AVLDeleteTree(&top->left, release, context);
  Y_AVLDeleteTree(&top->right, release, context);
  release(top, context);
}

void Y_AVLTravelTree(tagS_AVLNode* root, int (*visit)(tagS_AVLNode*, void* context),
                     void* context) {
  Travel(root, visit, context);
}
