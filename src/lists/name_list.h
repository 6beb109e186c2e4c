// Sorted singly linked lists of names. Along the links the names never
// decrease in byte order; a name goes in front of every equal name, so equal
// names stand in the reverse of the order in which they were filed.
//
// Nodes come from the heap budget, one block of kNameNodeBlockBytes each;
// a node's block stays taken after the node is removed (heap_budget.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_string.h"

struct NameNode {
  ShortString<31> name;
  ShortString<9> birth_text;
  NameNode* next = nullptr;
};

// The size a node is requested with.
inline constexpr std::size_t kNameNodeBlockBytes = 50;

// A list is the link to its first node; nullptr when empty.
using NameList = NameNode*;

// The last node whose name is less than `key` (cut to 31 characters), or
// nullptr when the key belongs in front of the first node.
NameNode* FindPredecessor(NameNode* first, const Text& key);

// Links `node` in right after `predecessor`, or at the front without one.
void InsertAfter(NameList& list, NameNode* node, NameNode* predecessor);

// Unlinks `node` and ends it. Without a predecessor `node` must be the
// list's first node.
void RemoveNode(NameList& list, NameNode* node, NameNode* predecessor);

// Removes every node; the list ends empty.
void FreeList(NameList& list);

// Takes a node from the heap budget for `name` (cut to 31 characters) and
// `birth_text`, and links it in at its sorted place. Returns false, adding
// nothing, when the budget is exhausted (the run then ends with runtime
// error 203).
bool InsertNameInOrder(NameList& list, const Text& name, const Text& birth_text);

// The same for a name and a birth text given as views into a record: each
// is cut as a Text of it would be.
bool InsertNameInOrder(NameList& list, std::string_view name, std::string_view birth_text);

// How many nodes the whole heap budget holds: 2285, each node taking its
// block size rounded up to the budget's 8-byte blocks.
std::int64_t NameStoreCapacity();

inline constexpr int kDaysInLongestMonth = 31;

// What the scan files and the bulletin writer reads: today's names, this
// month's names by day, and how many names each got.
struct BirthdayLists {
  NameList today = nullptr;
  NameList days[kDaysInLongestMonth + 1] = {};  // days[1] to days[31]
  std::int16_t today_count = 0;
  std::int16_t month_count = 0;
};

// Removes every node of every list.
void FreeLists(BirthdayLists& lists);
