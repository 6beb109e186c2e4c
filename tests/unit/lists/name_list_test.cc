/*
 * Checks the sorted, singly linked name list: its order, its ties, the cutting of names, linking
 * and unlinking, and what its nodes cost. InsertNameInOrder takes nodes from the heap budget, 56
 * bytes apiece, while FileOwn links nodes that the fixture owns, for tests of FindPredecessor and
 * InsertAfter alone. Only lists of the first kind go to FreeList. Tests that expect an absolute
 * count of free bytes need the whole budget of 128000 to be free when they start.
 */
#include "lists/name_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dos/heap_budget.h"
#include "unit/unit_support.h"

namespace {

class NameListTest : public ::testing::Test {
 protected:
  // Copies the names into strings of their own, so the result stays valid after the nodes are
  // freed.
  static std::vector<std::string> Names(NameList list) {
    std::vector<std::string> names;
    for (NameNode* node = list; node != nullptr; node = node->next) names.emplace_back(node->name.view());
    return names;
  }

  static std::vector<std::string> BirthTexts(NameList list) {
    std::vector<std::string> texts;
    for (NameNode* node = list; node != nullptr; node = node->next) texts.emplace_back(node->birth_text.view());
    return texts;
  }

  // A node that the test owns, outside the heap budget.
  NameNode* Node(const char* name) {
    nodes_.emplace_back();
    nodes_.back().name = Text(name);
    return &nodes_.back();
  }

  // Filing as the scan does it, with nodes the test owns.
  void FileOwn(NameList& list, const char* name) {
    NameNode* node = Node(name);
    // The search key is the name as the node stores it, so that the place found fits what later
    // searches will compare.
    InsertAfter(list, node, FindPredecessor(list, node->name));
  }

  // A deque, because adding at its end leaves earlier elements where they are; a growing vector
  // would move them and break the links between nodes.
  std::deque<NameNode> nodes_;
};

TEST_F(NameListTest, FilingIntoAnEmptyListMakesTheOnlyNode) {
  NameList list = nullptr;
  InsertNameInOrder(list, Text("JANE DOE"), Text("05/09/61"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->name.view(), "JANE DOE");
  EXPECT_EQ(list->birth_text.view(), "05/09/61");
  EXPECT_EQ(list->next, nullptr);
  // One node is the whole cost, its texts included: 127944 bytes stay free.
  EXPECT_EQ(HeapFreeBytes(), 128000 - 56);
  FreeList(list);
}

TEST_F(NameListTest, NamesAreOrderedByBytesUpperCaseFirst) {
  NameList list = nullptr;
  for (const char* name : {"Brown", "adams", "Adams"}) InsertNameInOrder(list, Text(name), Text());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Adams", "Brown", "adams"}));
  FreeList(list);
}

// The rows cover a name that begins another (the shorter goes first), a space sorting before
// letters, and empty names, which are kept and stand in front. The byte 0x82 must compare as
// unsigned: it follows "emile", where a signed char would be negative and come before "Zack".
TEST_F(NameListTest, OrderTable) {
  const struct {
    std::vector<const char*> filed;
    std::vector<std::string> order;
  } cases[] = {
      {{"Zoe", "adam"}, {"Zoe", "adam"}},
      {{"adam", "Zoe"}, {"Zoe", "adam"}},
      {{"MARY", "ALEX", "ZED"}, {"ALEX", "MARY", "ZED"}},
      {{"SMITHSON", "SMITH"}, {"SMITH", "SMITHSON"}},
      {{"B", "A B", "AB"}, {"A B", "AB", "B"}},
      {{"\x82mile", "Zack", "emile"}, {"Zack", "emile", "\x82mile"}},
      {{"", "A", ""}, {"", "", "A"}},
  };
  for (const auto& c : cases) {
    NameList list = nullptr;
    for (const char* name : c.filed) InsertNameInOrder(list, Text(name), Text());
    EXPECT_EQ(Names(list), c.order) << c.filed.front();
    FreeList(list);
  }
}

TEST_F(NameListTest, AnEqualNameFiledLaterStandsFirst) {
  NameList list = nullptr;
  InsertNameInOrder(list, Text("SMITH"), Text("05/01/60"));
  InsertNameInOrder(list, Text("ADAMS"), Text("05/02/60"));
  InsertNameInOrder(list, Text("SMITH"), Text("05/03/60"));
  InsertNameInOrder(list, Text("SMITH"), Text("05/04/60"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"ADAMS", "SMITH", "SMITH", "SMITH"}));
  // The birth texts tell the equal names apart: the three SMITHs stand in the reverse of their
  // filing order, because a new node goes behind the last smaller name and so in front of its
  // equals.
  EXPECT_EQ(BirthTexts(list), (std::vector<std::string>{"05/02/60", "05/04/60", "05/03/60", "05/01/60"}));
  FreeList(list);
}

TEST_F(NameListTest, NewFirstAndNewLastNodes) {
  NameList list = nullptr;
  InsertNameInOrder(list, Text("MARY"), Text());
  // Filing in front of the first node has to change the caller's own list variable, not just a
  // link between nodes.
  InsertNameInOrder(list, Text("ALEX"), Text());
  EXPECT_EQ(list->name.view(), "ALEX");
  InsertNameInOrder(list, Text("ZED"), Text());
  NameNode* last = list;
  while (last->next != nullptr) last = last->next;
  EXPECT_EQ(last->name.view(), "ZED");
  FreeList(list);
}

TEST_F(NameListTest, InsertNameInOrderCutsTheNameTo31Characters) {
  NameList list = nullptr;
  // The Text holds all 45 characters, so the cut to 31 happens in the filing.
  Text long_name = unit::Repeat('L', 45);
  InsertNameInOrder(list, long_name, Text("05/21/70"));
  EXPECT_EQ(list->name.view(), std::string(31, 'L'));
  FreeList(list);
}

TEST_F(NameListTest, FindPredecessorComparesAKeyOnItsFirst31Characters) {
  NameList list = nullptr;
  FileOwn(list, "AAA");
  FileOwn(list, std::string(31, 'M').c_str());
  FileOwn(list, "ZZZ");
  // Cut to 31 characters the key equals the middle name, so it goes in
  // front of it; compared whole it would go after it.
  Text key = unit::Repeat('M', 31) + "ZZZ";
  NameNode* predecessor = FindPredecessor(list, key);
  ASSERT_NE(predecessor, nullptr);
  EXPECT_EQ(predecessor->name.view(), "AAA");
}

TEST_F(NameListTest, FindPredecessorTable) {
  NameList list = nullptr;
  // The predecessor is the last node strictly less than the key. "DELTA" therefore gives BETA and
  // not a DELTA, and "beta" goes behind GAMMA because lower case letters have the higher byte
  // values.
  for (const char* name : {"BETA", "DELTA", "DELTA", "GAMMA"}) FileOwn(list, name);
  const struct {
    const char* key;
    const char* predecessor;  // nullptr: in front of the first node
  } cases[] = {
      {"ALPHA", nullptr}, {"BETA", nullptr}, {"CHI", "BETA"}, {"DELTA", "BETA"},
      {"DELTAS", "DELTA"}, {"ZETA", "GAMMA"}, {"", nullptr}, {"beta", "GAMMA"},
  };
  for (const auto& c : cases) {
    NameNode* predecessor = FindPredecessor(list, Text(c.key));
    if (c.predecessor == nullptr) {
      EXPECT_EQ(predecessor, nullptr) << c.key;
    } else {
      ASSERT_NE(predecessor, nullptr) << c.key;
      EXPECT_EQ(predecessor->name.view(), c.predecessor) << c.key;
    }
  }
  // "DELTAS" follows the second DELTA, the last node less than it.
  EXPECT_EQ(FindPredecessor(list, Text("DELTAS")), list->next->next);
  // An empty list gives the same null as a key that belongs in front, and InsertAfter takes that
  // null as "link at the front", so filing needs no special case for the first node.
  EXPECT_EQ(FindPredecessor(nullptr, Text("ANY")), nullptr);
}

TEST_F(NameListTest, InsertAfterLinksAtTheFrontOrAfterThePredecessor) {
  NameList list = nullptr;
  NameNode* b = Node("B");
  InsertAfter(list, b, nullptr);
  EXPECT_EQ(list, b);
  EXPECT_EQ(b->next, nullptr);
  NameNode* a = Node("A");
  InsertAfter(list, a, nullptr);
  EXPECT_EQ(list, a);
  EXPECT_EQ(a->next, b);
  NameNode* c = Node("C");
  // Linking behind the last node hands its null link on to the new one, which keeps the list
  // terminated.
  InsertAfter(list, c, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, nullptr);
  NameNode* ab = Node("AB");
  InsertAfter(list, ab, a);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "AB", "B", "C"}));
}

TEST_F(NameListTest, RemoveNodeUnlinksTheNode) {
  NameList list = nullptr;
  for (const char* name : {"A", "B", "C"}) InsertNameInOrder(list, Text(name), Text());
  NameNode* a = list;
  // The nodes have no link backwards, so the caller must supply the predecessor; null stands for
  // removing the first node.
  RemoveNode(list, a->next, a);  // "B", with its predecessor
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
  RemoveNode(list, list, nullptr);  // the first node
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C"}));
  FreeList(list);
}

TEST_F(NameListTest, FreeListEmptiesTheList) {
  NameList empty = nullptr;
  FreeList(empty);
  EXPECT_EQ(empty, nullptr);

  NameList list = nullptr;
  for (int i = 0; i < 100; ++i) InsertNameInOrder(list, FormatInt(i), Text());
  EXPECT_EQ(HeapFreeBytes(), 128000 - 100 * 56);
  FreeList(list);
  EXPECT_EQ(list, nullptr);
}

// Filing from views into a record gives the list that filing the same
// names as texts gives: ties (the later first), high bytes, NULs, and names
// cut to 31 characters included, each node taking the same 56 bytes.
TEST_F(NameListTest, FilingFromViewsGivesTheListOfFilingTexts) {
  // The length 7 is given because the literal holds bytes outside ASCII, and the NUL is added as a
  // string of its own since a C string would end at it. "Bb" stands apart from \xff, which would
  // otherwise take those letters as further hex digits.
  const std::string alphabet = std::string("AaZz \x80\xff", 7) + std::string(1, '\0') + "Bb";
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    // A fixed seed and arithmetic that wraps at 32 bits give the same names on every run. The
    // result comes from the upper 16 bits, as the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  NameList from_texts = nullptr;
  NameList from_views = nullptr;
  for (int i = 0; i < 600; ++i) {
    // Names of a few shared beginnings, so that many pairs agree far in.
    std::string name = std::string("Lionel Pennywhistle").substr(0, next(4) * 6);
    // A shared beginning has 0, 6, 12 or 18 characters. With at most 9 more a name reaches 27 and
    // is never cut; every fiftieth may get up to 39 more, 57 in all, and so pass the limit of 31.
    const std::uint32_t length = next(i % 50 == 0 ? 40 : 10);
    for (std::uint32_t k = 0; k < length; ++k) {
      name += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
    }
    // Varies with the round, so that a different order among equal names would show in the birth
    // texts.
    const std::string birth = "05/" + std::to_string(i % 100) + "/6123";
    const std::int32_t before = HeapFreeBytes();
    ASSERT_TRUE(InsertNameInOrder(from_texts, Text(name), Text(birth)));
    ASSERT_TRUE(InsertNameInOrder(from_views, std::string_view(name), std::string_view(birth)));
    ASSERT_EQ(HeapFreeBytes(), before - 2 * 56);
  }
  EXPECT_EQ(Names(from_views), Names(from_texts));
  EXPECT_EQ(BirthTexts(from_views), BirthTexts(from_texts));
  FreeList(from_texts);
  FreeList(from_views);
}

TEST_F(NameListTest, The2286thNodeEndsTheRunWithRuntimeError203) {
  // 128000 / 56 is 2285 whole nodes, which take 127960 bytes; the 40 left over are too few for
  // another.
  EXPECT_EQ(NameStoreCapacity(), 2285);
  // The budget is common to all lists. Spreading the nodes over 32 of them keeps each at about 71,
  // so that the ordered search stays short.
  NameList lists[32] = {};
  for (int i = 0; i < 2285; ++i) InsertNameInOrder(lists[i % 32], FormatInt(i), Text("05/09/61"));
  EXPECT_EQ(HeapFreeBytes(), 40);
  unit::OutputMark mark;
  EXPECT_FALSE(InsertNameInOrder(lists[0], Text("ONE TOO MANY"), Text()));
  EXPECT_EQ(mark.Since(), "") << "the run, not the list, reports the runtime error";
  // A refused filing must leave the list as it was, with no node linked for the name.
  for (NameNode* node = lists[0]; node != nullptr; node = node->next) {
    EXPECT_NE(node->name.view(), "ONE TOO MANY");
  }
}

}  // namespace
