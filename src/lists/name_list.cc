#include "lists/name_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "dos/heap_budget.h"

namespace {

// The heap budget hands out blocks in multiples of 8 bytes: what one node
// takes of it.
constexpr std::size_t kNameNodeHeapBytes = (kNameNodeBlockBytes + 7) / 8 * 8;

}  // namespace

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

}  // namespace

NameNode* FindPredecessor(NameNode* first, const Text& key) {
  std::string_view cut_key = key.view().substr(0, decltype(NameNode::name)::kCapacity);
  NameNode* predecessor = nullptr;
  for (NameNode* current = first; current != nullptr && NameLess(current->name, cut_key);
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
}

void FreeList(NameList& list) {
  while (list != nullptr) RemoveNode(list, list, nullptr);
}

bool InsertNameInOrder(NameList& list, const Text& name, const Text& birth_text) {
  void* block = HeapAllocate(kNameNodeBlockBytes);
  if (block == nullptr) return false;
  NameNode* node = new (block) NameNode;
  node->name = name;
  node->birth_text = birth_text;
  InsertAfter(list, node, FindPredecessor(list, node->name));
  return true;
}

namespace {

// The first 8 bytes of `name` as a big-endian number, NULs past its end:
// where two names' numbers differ they order the names as their bytes do
// (a name that ends first reads NULs there and is the lesser, as a prefix
// is); equal numbers leave the order to the whole names.
std::uint64_t NameHead(std::string_view name) {
  std::uint64_t head = 0;
  if (name.size() >= 8) {
    std::memcpy(&head, name.data(), 8);
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
    return head;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    head <<= 8;
    if (i < name.size()) head |= static_cast<unsigned char>(name[i]);
  }
  return head;
}

// How many nodes a list's order makes room for at its first name: most
// lists of a month stay within it.
constexpr std::size_t kFirstOrderRoom = 64;

}  // namespace

bool FileNameInOrder(NameList& list, NameOrder& order, std::string_view name,
                     std::string_view birth_text) {
  void* block = HeapAllocate(kNameNodeBlockBytes);
  if (block == nullptr) return false;
  NameNode* node = new (block) NameNode;
  // Straight from the texts: each field keeps the first characters that fit.
  node->name.Assign(name.data(), name.size());
  node->birth_text.Assign(birth_text.data(), birth_text.size());
  // The first node whose name is not less than the node's: the walk's stop.
  const std::string_view key = node->name.view();
  const std::uint64_t head = NameHead(key);
  if (order.empty()) order.reserve(kFirstOrderRoom);
  auto stop = std::partition_point(order.begin(), order.end(), [&](const OrderedNode& at) {
    if (at.head != head) return at.head < head;
    return CompareBytes(at.node->name.view(), key) == Order::kLess;
  });
  NameNode* predecessor = stop == order.begin() ? nullptr : (stop - 1)->node;
  order.insert(stop, OrderedNode{head, node});
  InsertAfter(list, node, predecessor);
  return true;
}

void FreeLists(BirthdayLists& lists) {
  FreeList(lists.today);
  for (NameList& day : lists.days) FreeList(day);
  lists.today_order.clear();
  for (NameOrder& order : lists.day_orders) order.clear();
}

std::int64_t NameStoreCapacity() {
  return static_cast<std::int64_t>(kHeapBudgetBytes / kNameNodeHeapBytes);
}
