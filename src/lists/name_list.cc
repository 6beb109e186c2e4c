#include "lists/name_list.h"

#include <new>

#include "dos/heap_budget.h"

namespace {

// The heap budget hands out blocks in multiples of 8 bytes: what one node
// takes of it.
constexpr std::size_t kNameNodeHeapBytes = (kNameNodeBlockBytes + 7) / 8 * 8;

}  // namespace

// The bound is the rounded 56 bytes, not the 50 requested.
static_assert(sizeof(NameNode) <= kNameNodeHeapBytes,
              "a node must fit the heap block it is requested with");
static_assert(alignof(NameNode) <= 8, "heap blocks are aligned to 8 bytes");

namespace {

// True when `name` is less than `key` in byte order. Names that differ in
// their first byte, as most do, are told apart by it without a call.
bool NameLess(const decltype(NameNode::name)& name, std::string_view key) {
  if (!name.empty() && !key.empty()) {
    unsigned char first = name.Byte(0);
    auto key_first = static_cast<unsigned char>(key.front());
    if (first != key_first) return first < key_first;
  }
  return CompareBytes(name.view(), key) == Order::kLess;
}

// The walk from the front to the last node whose name is less than
// `cut_key`, a key no longer than a node's name.
NameNode* WalkToPredecessor(NameNode* first, std::string_view cut_key) {
  NameNode* predecessor = nullptr;
  for (NameNode* current = first; current != nullptr && NameLess(current->name, cut_key);
       current = current->next) {
    predecessor = current;
  }
  return predecessor;
}

}  // namespace

NameNode* FindPredecessor(NameNode* first, const Text& key) {
  return WalkToPredecessor(first, key.view().substr(0, decltype(NameNode::name)::kCapacity));
}

void InsertAfter(NameList& list, NameNode* node, NameNode* predecessor) {
  if (predecessor == nullptr) {
    node->next = list;
    list = node;
  } else {
    node->next = predecessor->next;
    predecessor->next = node;
  }
}

void RemoveNode(NameList& list, NameNode* node, NameNode* predecessor) {
  if (predecessor == nullptr) {
    list = list->next;
  } else {
    predecessor->next = node->next;
  }
  node->~NameNode();
}

// The node pointer goes by value, so it still names the old head once the list has moved on.
void FreeList(NameList& list) {
  while (list != nullptr) RemoveNode(list, list, nullptr);
}

bool InsertNameInOrder(NameList& list, const Text& name, const Text& birth_text) {
  void* block = HeapAllocate(kNameNodeBlockBytes);
  if (block == nullptr) return false;
  NameNode* node = new (block) NameNode;
  node->name = name;
  node->birth_text = birth_text;
  InsertAfter(list, node, WalkToPredecessor(list, node->name.view()));
  return true;
}

bool InsertNameInOrder(NameList& list, std::string_view name, std::string_view birth_text) {
  void* block = HeapAllocate(kNameNodeBlockBytes);
  if (block == nullptr) return false;
  NameNode* node = new (block) NameNode;
  // Straight from the views: each field keeps the first characters that fit.
  node->name.Assign(name.data(), name.size());
  node->birth_text.Assign(birth_text.data(), birth_text.size());
  InsertAfter(list, node, WalkToPredecessor(list, node->name.view()));
  return true;
}

void FreeLists(BirthdayLists& lists) {
  FreeList(lists.today);
  for (NameList& day : lists.days) FreeList(day);
}

std::int64_t NameStoreCapacity() {
  return static_cast<std::int64_t>(kHeapBudgetBytes / kNameNodeHeapBytes);
}
