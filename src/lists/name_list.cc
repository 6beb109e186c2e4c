#include "lists/name_list.h"

#include <new>

#include "driver/heap_budget.h"
#include "driver/runtime_error.h"

static_assert(sizeof(NameNode) <= 56, "a node must fit its 56-byte heap block");

namespace {
constexpr int kHeapOverflowError = 203;
}  // namespace

NameNode* FindPredecessor(NameNode* first, const Text& key) {
  std::string_view cut_key = key.view().substr(0, decltype(NameNode::name)::kCapacity);
  NameNode* predecessor = nullptr;
  for (NameNode* current = first;
       current != nullptr && CompareBytes(current->name.view(), cut_key) == Order::kLess;
       current = current->next) {
    predecessor = current;
  }
  return predecessor;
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
  HeapRelease(node, kNameNodeBlockBytes);
}

void FreeList(NameList& list) {
  while (list != nullptr) RemoveNode(list, list, nullptr);
}

void FileName(NameList& list, const Text& name, const Text& birth_text) {
  void* block = HeapAllocate(kNameNodeBlockBytes);
  if (block == nullptr) RaiseRuntimeError(kHeapOverflowError, kHeapBudgetPlace);
  NameNode* node = new (block) NameNode;
  node->name = name;
  node->birth_text = birth_text;
  InsertAfter(list, node, FindPredecessor(list, node->name));
}
