// An ordered map on the kit's AVL trees.
#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <utility>

#include "jxrkit.h"

namespace kvo {

// Owns its keys and values, which keep their addresses. `Compare` takes a key that is looked for
// and a stored one, and answers something that compares with 0, as strcmp and <=> do.
template <typename Key, typename Value, typename Compare = std::compare_three_way>
class AvlTree {
 public:
  AvlTree() = default;
  explicit AvlTree(Compare compare) : compare_(std::move(compare)) {}
  AvlTree(AvlTree&& other) noexcept
      : root_(std::exchange(other.root_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        compare_(std::move(other.compare_)) {}
  AvlTree& operator=(AvlTree other) noexcept {
    std::swap(root_, other.root_);
    std::swap(size_, other.size_);
    std::swap(compare_, other.compare_);
    return *this;
  }
  ~AvlTree() { Clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Null when there is no such key.
  template <typename Wanted>
  Value* Find(const Wanted& key) const {
    tagS_AVLNode* found = Y_AVLSearchTree(root_, &key, CompareWithItem<Wanted>, &compare_);
    return found ? &ItemOf(found)->value : nullptr;
  }

  // Answers the value under `key`, and whether it is the new one; an earlier one stays.
  std::pair<Value*, bool> Insert(Key key, Value value = {}) {
    std::unique_ptr<Item> item(new Item{{}, std::move(key), std::move(value)});
    tagS_AVLNode* held =
        Y_AVLInsertTree(&root_, &item->key, &item->links, CompareWithItem<Key>, &compare_);
    if (held != &item->links) return {&ItemOf(held)->value, false};
    ++size_;
    return {&item.release()->value, true};
  }

  // Answers whether there was such a key.
  template <typename Wanted>
  bool Erase(const Wanted& key) {
    tagS_AVLNode* found = Y_AVLDeleteNode(&root_, &key, CompareWithItem<Wanted>, &compare_);
    if (!found) return false;
    --size_;
    delete ItemOf(found);
    return true;
  }

  void Clear() {
    size_ = 0;
    Y_AVLDeleteTree(
        &root_, [](tagS_AVLNode* links, void*) { delete ItemOf(links); }, nullptr);
  }

  // Calls `visit(key, value)` in ascending order. It may unwind, but not insert or erase.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    VisitBelow(root_, visit);
  }

 private:
  struct Item {
    tagS_AVLNode links;
    Key key;
    Value value;
  };

  static Item* ItemOf(const tagS_AVLNode* links) {
    return reinterpret_cast<Item*>(const_cast<tagS_AVLNode*>(links));
  }

  template <typename Wanted>
  static int CompareWithItem(const void* key, const tagS_AVLNode* links, void* compare) {
    const auto order =
        (*static_cast<Compare*>(compare))(*static_cast<const Wanted*>(key), ItemOf(links)->key);
    return (order > 0) - (order < 0);
  }

  // Walks the links itself, so that no unwinding passes through the kit.
  template <typename Visit>
  static void VisitBelow(tagS_AVLNode* links, Visit& visit) {
    for (; links; links = links->right) {
      VisitBelow(links->left, visit);
      visit(std::as_const(ItemOf(links)->key), ItemOf(links)->value);
    }
  }

  tagS_AVLNode* root_ = nullptr;
  size_t size_ = 0;
  mutable Compare compare_{};
};

}  // namespace kvo
