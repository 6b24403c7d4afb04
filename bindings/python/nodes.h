// The places in a book's tree that the Python objects stand for. A view
// never holds a pointer into the tree: it holds its node, which finds its
// record again from the root on each use, so that lists may grow and
// shrink under it. Each element has at most one live node; an edit of a
// list moves the index of every node behind the edit, and a removed
// element's node takes a copy of it and lives on outside the book.
#ifndef MYBOOK_BINDINGS_PYTHON_NODES_H_
#define MYBOOK_BINDINGS_PYTHON_NODES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "book/MyBook.h"
#include "document/book_edits.h"
#include "document/document.h"

namespace mybook::python {

// The object a Python Book wraps and that every view keeps alive.
struct BookState {
  // The book, opened by the core; nothing opens into it again.
  Document doc;
  // The document's image, taken once when the state is made.
  const unsigned char* image = nullptr;
  std::uint32_t length = 0;
  // Operations on the book running without the GIL; while any runs, the
  // tree may be read but not changed.
  int busy = 0;
  // Texts, numbers, titles and moves go through the core's editor, made on
  // the first of them, and join its history; the other changes of lists
  // (copies of elements put in or taken out) and of references change the
  // tree directly, and mark it changed so that the editor counts it again,
  // and forgets its history, before its next edit.
  std::unique_ptr<BookEditor> editor;
  bool tree_changed = false;
  // Held by every export of the image (Book.image's memoryviews): while one
  // lives, nothing may move the image.
  std::shared_ptr<char> image_exports = std::make_shared<char>();

  // Throws BufferError while a memoryview of the image lives, which an
  // edit that may move the image would leave pointing at freed memory.
  void CheckImageFree() const;

  const tagBookInfo* tree() const { return &doc.tree(); }

  void TakeImage() {
    image = doc.image().empty() ? nullptr : doc.image().data();
    length = static_cast<std::uint32_t>(doc.image().size());
  }

  // Whether the history holds a step to undo (or redo), as the next edit
  // finds it.
  bool CanUndo() const { return editor && !tree_changed && editor->CanUndo(); }
  bool CanRedo() const { return editor && !tree_changed && editor->CanRedo(); }

  // A book made empty (Book()) has no image: before its first edit it gets
  // the bytes of its records as a file, so that the texts an edit puts
  // behind them lie behind its header and records, as in a loaded book.
  // Throws BookError when its records are too large for a book.
  void GiveImage();

  BookEditor& Editor() {
    if (!editor) {
      if (doc.image().empty()) GiveImage();
      editor = std::make_unique<BookEditor>(&doc);
    } else if (tree_changed) {
      editor->TreeChanged();
    }
    tree_changed = false;
    return *editor;
  }
};

// Thrown when the element a view stands for is gone; Python sees IndexError.
struct GoneError : std::out_of_range {
  using std::out_of_range::out_of_range;
};

// Thrown for an edit while an operation reads the tree without the GIL.
struct BusyError : std::runtime_error {
  BusyError() : std::runtime_error("the book is being written by another thread") {}
};

// One list field of a record type; its address names the list.
struct SlotBase {
  const char* name;
};

template <class T>
struct Slot : SlotBase {
  explicit Slot(const char* n) : SlotBase{n} {}
  virtual ~Slot() = default;
  // The list inside the record `owner` points to.
  virtual std::vector<T>* In(void* owner) const = 0;
};

// A member list of record P.
template <class P, class T>
struct MemberSlot final : Slot<T> {
  MemberSlot(const char* n, std::vector<T> P::*m) : Slot<T>(n), member(m) {}
  std::vector<T>* In(void* owner) const override {
    return &(static_cast<P*>(owner)->*member);
  }
  std::vector<T> P::*member;
};

// The record that is itself the list: a paragraph's sentences.
template <class T>
struct SelfSlot final : Slot<T> {
  SelfSlot() : Slot<T>("") {}
  std::vector<T>* In(void* owner) const override {
    return static_cast<std::vector<T>*>(owner);
  }
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(std::shared_ptr<BookState> state) : state_(std::move(state)) {}
  virtual ~Node() { Unregister(); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The record the node stands for. Throws GoneError.
  virtual void* Record() = 0;

  // Null for an element made on its own, outside any book.
  const std::shared_ptr<BookState>& state() const { return state_; }

  // Throws BusyError while the book may not be changed; called before
  // every change of the tree.
  void CheckWritable() const {
    CheckNotBusy();
    if (state_) state_->tree_changed = true;
  }
  void CheckNotBusy() const {
    if (state_ && state_->busy > 0) throw BusyError();
  }

  // The lists and indexes from the book's root to this node, outermost
  // first (a paragraph's sentences are the list ""); false when the node
  // is not in its book's tree (made on its own, or removed with an
  // element that holds it).
  bool StepsFromRoot(std::vector<std::pair<const char*, std::size_t>>* steps) const {
    steps->clear();
    const Node* node = this;
    while (node->parent_) {
      steps->emplace_back(node->slot_->name, node->index_);
      node = node->parent_.get();
    }
    if (!node->IsRoot() || !state_) return false;
    std::reverse(steps->begin(), steps->end());
    return true;
  }
  virtual bool IsRoot() const { return false; }

  // The live node of element `index` of the list `slot`, or null.
  std::shared_ptr<Node> FindChild(const SlotBase* slot, std::size_t index) {
    const auto it = children_.find({slot, index});
    if (it == children_.end()) return nullptr;
    return it->second->weak_from_this().lock();
  }

  // Makes `child` the node of element `index` of `slot`.
  void Adopt(const std::shared_ptr<Node>& child, const SlotBase* slot,
             std::size_t index) {
    child->parent_ = shared_from_this();
    child->slot_ = slot;
    child->index_ = index;
    children_[{slot, index}] = child.get();
  }

  // Before `n` elements from `at` of `slot` are erased: their nodes take
  // copies and leave the book's tree.
  void DetachChildren(const SlotBase* slot, std::size_t at, std::size_t n) {
    std::vector<std::shared_ptr<Node>> gone;
    for (auto it = children_.lower_bound({slot, at});
         it != children_.end() && it->first.first == slot && it->first.second < at + n;
         ++it) {
      if (auto node = it->second->weak_from_this().lock()) gone.push_back(node);
    }
    for (const auto& node : gone) node->Detach();
  }

  // Every element node below this one leaves the tree with a copy of its
  // record, the deepest first, so that each copies its record from the
  // tree: before an undo or a redo, which may change any list, so that no
  // view stands for another record afterwards.
  void DetachAllChildren() {
    std::vector<std::shared_ptr<Node>> gone;
    for (const auto& child : children_) {
      if (auto node = child.second->weak_from_this().lock()) gone.push_back(node);
    }
    for (const auto& node : gone) {
      node->DetachAllChildren();
      node->Detach();
    }
  }

  // After element `from` of `slot` moved to `to` in the same list: its
  // node goes with it, the nodes between close up behind it.
  void MoveChild(const SlotBase* slot, std::size_t from, std::size_t to) {
    const std::size_t low = std::min(from, to);
    const std::size_t high = std::max(from, to);
    std::vector<Node*> moved;
    auto it = children_.lower_bound({slot, low});
    while (it != children_.end() && it->first.first == slot && it->first.second <= high) {
      moved.push_back(it->second);
      it = children_.erase(it);
    }
    for (Node* node : moved) {
      if (node->index_ == from) {
        node->index_ = to;
      } else {
        node->index_ = from < to ? node->index_ - 1 : node->index_ + 1;
      }
      children_[{slot, node->index_}] = node;
    }
  }

  // After elements from `at` of `slot` were inserted (delta > 0) or erased
  // (delta < 0, their nodes detached first): the nodes behind follow.
  void ShiftChildren(const SlotBase* slot, std::size_t at, std::ptrdiff_t delta) {
    std::vector<Node*> moved;
    auto it = children_.lower_bound({slot, at});
    while (it != children_.end() && it->first.first == slot) {
      moved.push_back(it->second);
      it = children_.erase(it);
    }
    for (Node* node : moved) {
      node->index_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(node->index_) + delta);
      children_[{slot, node->index_}] = node;
    }
  }

 protected:
  // Takes a copy of the record and leaves the parent's list.
  virtual void TakeCopy() = 0;

  void Detach() {
    TakeCopy();
    Unregister();
    parent_.reset();
  }

  std::shared_ptr<BookState> state_;
  std::shared_ptr<Node> parent_;  // null: the root, or outside the tree
  const SlotBase* slot_ = nullptr;
  std::size_t index_ = 0;

 private:
  void Unregister() {
    if (!parent_) return;
    const auto it = parent_->children_.find({slot_, index_});
    if (it != parent_->children_.end() && it->second == this) {
      parent_->children_.erase(it);
    }
  }

  std::map<std::pair<const SlotBase*, std::size_t>, Node*> children_;
};

// A node whose record has type T.
template <class T>
class RecordNode : public Node {
 public:
  using Node::Node;
  virtual T* Get() = 0;
  void* Record() override { return Get(); }
};

// The root: the tree of the book's CMyBook.
class BookNode final : public RecordNode<tagBookInfo> {
 public:
  explicit BookNode(std::shared_ptr<BookState> state) : RecordNode(std::move(state)) {}
  tagBookInfo* Get() override { return &state_->doc.tree_for_change(); }
  bool IsRoot() const override { return true; }

 protected:
  void TakeCopy() override {}  // the root never leaves
};

// An element of a list: a lesson, dialog, article, paragraph or sentence.
template <class T>
class ElementNode final : public RecordNode<T> {
 public:
  // An element outside any tree, holding `value`.
  ElementNode(std::shared_ptr<BookState> state, T value)
      : RecordNode<T>(std::move(state)), own_(std::make_unique<T>(std::move(value))) {}
  // An element of a tree; Adopt places it.
  explicit ElementNode(std::shared_ptr<BookState> state)
      : RecordNode<T>(std::move(state)) {}

  T* Get() override {
    if (own_) return own_.get();
    std::vector<T>* list = static_cast<const Slot<T>*>(this->slot_)->In(this->parent_->Record());
    if (this->index_ >= list->size()) throw GoneError("the element is no longer in its list");
    return &(*list)[this->index_];
  }

  // In its book's tree: neither it nor a record that holds it left it.
  bool in_tree() const {
    std::vector<std::pair<const char*, std::size_t>> steps;
    return !own_ && this->StepsFromRoot(&steps);
  }

 protected:
  void TakeCopy() override {
    if (!own_) own_ = std::make_unique<T>(*Get());
  }

 private:
  std::unique_ptr<T> own_;
};

// The node of element `index` of `owner`'s list `slot`: the live one when
// there is one, so that one element is one Python object.
template <class T>
std::shared_ptr<ElementNode<T>> ChildNode(const std::shared_ptr<Node>& owner,
                                          const Slot<T>* slot, std::size_t index) {
  if (auto found = owner->FindChild(slot, index)) {
    return std::static_pointer_cast<ElementNode<T>>(found);
  }
  auto node = std::make_shared<ElementNode<T>>(owner->state());
  owner->Adopt(node, slot, index);
  return node;
}

}  // namespace mybook::python

#endif  // MYBOOK_BINDINGS_PYTHON_NODES_H_
