// The comparison of two editions over hand-made tables, without files.
#include "report/reading/compare_editions.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

struct Row {
  std::string keyword, node, bbsName, location, sysopName, phone, speed, flags;
};

Row Plain(const std::string& node) {
  return {"", node, "Some BBS", "Somewhere", "A Sysop", "44-1-555", "9600", "CM,XA"};
}

Row WithKeyword(const std::string& keyword, Row row) {
  row.keyword = keyword;
  return row;
}

// A node table over entries of its own.
class Table {
 public:
  Table(std::initializer_list<Row> rows) : Table(std::vector<Row>(rows)) {}
  explicit Table(const std::vector<Row>& rows) {
    entries_.reserve(rows.size());
    for (const Row& r : rows) {
      NodeEntry& e = entries_.emplace_back();
      e.Clear();
      e.keyword.Assign(r.keyword);
      e.node.Assign(r.node);
      e.bbsName.Assign(r.bbsName);
      e.location.Assign(r.location);
      e.sysopName.Assign(r.sysopName);
      e.phone.Assign(r.phone);
      e.speed.Assign(r.speed);
      e.flags.Assign(r.flags);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      table_.Store(static_cast<int>(i + 1), &entries_[i]);
    }
  }
  const NodeTable& table() const { return table_; }
  // The table index (from 1) of one of its entries.
  int IndexOf(const NodeEntry* e) const { return static_cast<int>(e - entries_.data()) + 1; }
  std::vector<int> Indexes(const std::vector<const NodeEntry*>& list) const {
    std::vector<int> out;
    for (const NodeEntry* e : list) out.push_back(IndexOf(e));
    return out;
  }

 private:
  std::vector<NodeEntry> entries_;
  NodeTable table_;
};

uint8_t Bit(NodeField field) { return static_cast<uint8_t>(1u << static_cast<unsigned>(field)); }

struct Change {
  int newIndex, oldIndex;
  uint8_t fields;
  bool operator==(const Change&) const = default;
};

std::vector<Change> Changes(const Table& oldT, const Table& newT, const EditionChanges& c) {
  std::vector<Change> out;
  for (const NodeChange& n : c.changedNodes) {
    out.push_back({newT.IndexOf(n.newEntry), oldT.IndexOf(n.oldEntry), n.fields});
  }
  return out;
}

TEST(CompareEditionsTest, EachFieldThatDiffersMakesTheNodeChanged) {
  const struct {
    NodeField field;
    const char* newValue;
  } cases[] = {
      {NodeField::kKeyword, "Hold"},      {NodeField::kKeyword, "Down"},
      {NodeField::kBbsName, "Some bbs"},  // case counts
      {NodeField::kLocation, "Elsewhere"}, {NodeField::kSysopName, "B Sysop"},
      {NodeField::kPhone, "-Unpublished-"}, {NodeField::kSpeed, "33600"},
      {NodeField::kFlags, "CM,XA "},  // so does a trailing blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.newValue));
    Row changed = Plain("1");
    std::string* fields[] = {&changed.keyword, &changed.bbsName,   &changed.location,
                             &changed.sysopName, &changed.phone, &changed.speed,
                             &changed.flags};
    *fields[static_cast<int>(c.field)] = c.newValue;
    const Table oldT{Plain("0"), Plain("1")};
    const Table newT{Plain("0"), changed};
    const EditionChanges result = CompareEditions(oldT.table(), newT.table());
    EXPECT_TRUE(result.newNodes.empty());
    EXPECT_TRUE(result.deletedNodes.empty());
    EXPECT_EQ(Changes(oldT, newT, result), (std::vector<Change>{{2, 2, Bit(c.field)}}));
    ASSERT_FALSE(result.changedNodes.empty());
    const NodeChange change = *result.changedNodes.begin();
    EXPECT_TRUE(change.Changed(c.field));
    EXPECT_EQ(FieldText(*change.newEntry, c.field), c.newValue);
  }

  // Every field at once; and an entry that is the same, field for field.
  const Table oldT{Plain("1"), Plain("2")};
  const Table newT{{"Pvt", "1", "B", "L", "S", "P", "300", "F"}, Plain("2")};
  EXPECT_EQ(Changes(oldT, newT, CompareEditions(oldT.table(), newT.table())),
            (std::vector<Change>{{1, 1, 0x7F}}));
}

// Only the texts count: what a longer text left behind a field's length
// makes no change, whatever the bytes of the two entries.
TEST(CompareEditionsTest, EntriesEqualFieldForFieldAreNotChangedWhateverLiesBehindTheirTexts) {
  NodeEntry older;
  NodeEntry newer;
  older.node.Assign("1");
  newer.node.Assign("1");
  older.flags.Assign("CM,XA,INA:bbs.example.org");
  older.flags.Assign("CM");
  newer.flags.Assign("CM");
  NodeTable oldTable;
  NodeTable newTable;
  oldTable.Store(1, &older);
  newTable.Store(1, &newer);
  EXPECT_TRUE(CompareEditions(oldTable, newTable).changedNodes.empty());
  newer.flags.Assign("XA");
  const EditionChanges changes = CompareEditions(oldTable, newTable);
  ASSERT_FALSE(changes.changedNodes.empty());
  EXPECT_EQ(Bit(NodeField::kFlags), (*changes.changedNodes.begin()).fields);
}

TEST(CompareEditionsTest, NewDeletedDownAndChangedInTableOrder) {
  const Table oldT{
      WithKeyword("Host", Plain("0")),  // 1
      Plain("1"),                        // 2
      Plain("2"),                        // 3: gone
      Plain("3"),                        // 4: goes down
      WithKeyword("Down", Plain("4")),   // 5: stays down
      Plain("9"),                        // 6: node 9 twice
      {"", "9", "Other BBS", "Somewhere", "A Sysop", "44-1-555", "9600", "CM,XA"},  // 7
      Plain("01"),                       // 8: not node 1
  };
  const Table newT{
      WithKeyword("Down", Plain("7")),  // 1: new, and down
      WithKeyword("Host", Plain("0")),  // 2
      WithKeyword("Down", Plain("3")),  // 3
      Plain("1"),                        // 4
      WithKeyword("Down", Plain("4")),  // 5
      WithKeyword("down", Plain("5")),  // 6: new; the keyword is not "Down"
      Plain("9"),                        // 7
      WithKeyword("DOWN", Plain("01")),  // 8
  };
  const EditionChanges result = CompareEditions(oldT.table(), newT.table());
  EXPECT_EQ(newT.Indexes(result.newNodes), (std::vector<int>{1, 6}));
  EXPECT_EQ(oldT.Indexes(result.deletedNodes), (std::vector<int>{3}));
  EXPECT_EQ(newT.Indexes(result.downNodes), (std::vector<int>{1, 3, 5}));
  // Node 9 is compared with both old entries, in their order; only the
  // second differs.
  EXPECT_EQ(Changes(oldT, newT, result),
            (std::vector<Change>{{3, 4, Bit(NodeField::kKeyword)},
                                 {7, 7, Bit(NodeField::kBbsName)},
                                 {8, 8, Bit(NodeField::kKeyword)}}));
}

TEST(CompareEditionsTest, NodesMatchByTheirExactTextAndEmptyTablesByNone) {
  const Table one{Plain("1")};
  const Table zeroOne{Plain("01")};
  EditionChanges result = CompareEditions(one.table(), zeroOne.table());
  EXPECT_EQ(zeroOne.Indexes(result.newNodes), (std::vector<int>{1}));
  EXPECT_EQ(one.Indexes(result.deletedNodes), (std::vector<int>{1}));
  EXPECT_TRUE(result.changedNodes.empty());

  const Table none{};
  const Table some{Plain("1")};
  result = CompareEditions(none.table(), none.table());
  EXPECT_TRUE(result.newNodes.empty() && result.deletedNodes.empty() &&
              result.downNodes.empty() && result.changedNodes.empty());
  result = CompareEditions(none.table(), some.table());
  EXPECT_EQ(some.Indexes(result.newNodes), (std::vector<int>{1}));
  result = CompareEditions(some.table(), none.table());
  EXPECT_EQ(some.Indexes(result.deletedNodes), (std::vector<int>{1}));
  EXPECT_TRUE(result.changedNodes.empty());
}

// Full tables of many node texts, which the index keeps in one hash
// table: new and deleted nodes, and the changed pairs of the nodes that
// stand twice, as a scan of the other table finds them. The texts include
// the empty one, leading zeros and five characters (the widest key).
TEST(CompareEditionsTest, FullTablesOfManyNodesMatchAsAScanFindsThem) {
  auto text = [](int i) {
    if (i == 1) return std::string();
    if (i % 7 == 0) return "0" + std::to_string(i);
    if (i % 11 == 0) return std::to_string(90000 + i);
    return std::to_string(i);
  };
  std::vector<Row> oldRows, newRows;
  for (int i = 1; i <= kNodeTableSize; ++i) {
    // Old: 1..2700 with every tenth twice (once with other flags) in
    // place of the next one; new: 400..3099.
    Row o = Plain(text(i % 10 == 1 && i > 1 ? i - 1 : i));
    if (i % 10 == 1 && i > 1) o.flags = "XX";
    oldRows.push_back(o);
    newRows.push_back(Plain(text(i + 399)));
  }
  const Table oldT(oldRows);
  const Table newT(newRows);
  const EditionChanges result = CompareEditions(oldT.table(), newT.table());

  auto scanHas = [](const std::vector<Row>& rows, const std::string& node) {
    for (const Row& r : rows) {
      if (r.node == node) return true;
    }
    return false;
  };
  std::vector<int> expectNew, expectDeleted;
  std::vector<Change> expectChanged;
  for (int n = 1; n <= kNodeTableSize; ++n) {
    const std::string& node = newRows[static_cast<size_t>(n - 1)].node;
    if (!scanHas(oldRows, node)) expectNew.push_back(n);
    for (int o = 1; o <= kNodeTableSize; ++o) {
      const Row& r = oldRows[static_cast<size_t>(o - 1)];
      if (r.node == node && r.flags == "XX") expectChanged.push_back({n, o, Bit(NodeField::kFlags)});
    }
  }
  for (int o = 1; o <= kNodeTableSize; ++o) {
    if (!scanHas(newRows, oldRows[static_cast<size_t>(o - 1)].node)) expectDeleted.push_back(o);
  }
  EXPECT_EQ(expectNew, newT.Indexes(result.newNodes));
  EXPECT_EQ(expectDeleted, oldT.Indexes(result.deletedNodes));
  EXPECT_EQ(expectChanged, Changes(oldT, newT, result));
  EXPECT_GE(expectNew.size(), 399u);
  EXPECT_FALSE(expectDeleted.empty());
  EXPECT_FALSE(expectChanged.empty());
}

// A damaged pair of editions: both tables full of one node. Every new
// entry meets all 2700 old ones, 7.29 million pairs, and the changes are
// walked, not stored; they come in the order of the new entries, each
// against the old ones in table order. The even new entries have another
// BBS name, every fifth old entry other flags.
TEST(CompareEditionsTest, TablesFullOfOneNodeGiveEveryDifferingPairInOrder) {
  constexpr int kCount = kNodeTableSize;
  std::vector<Row> oldRows, newRows;
  for (int i = 1; i <= kCount; ++i) {
    Row o = Plain("1");
    if (i % 5 == 0) o.flags = "XX";
    oldRows.push_back(o);
    Row n = Plain("1");
    if (i % 2 == 0) n.bbsName = "Other BBS";
    newRows.push_back(n);
  }
  const Table oldT(oldRows);
  const Table newT(newRows);
  const EditionChanges result = CompareEditions(oldT.table(), newT.table());
  EXPECT_TRUE(result.newNodes.empty());
  EXPECT_TRUE(result.deletedNodes.empty());

  // The pair expected next: new entry n against old entry o.
  int n = 1, o = 0;
  auto nextExpected = [&] {
    for (;;) {
      if (++o > kCount) {
        o = 1;
        ++n;
      }
      if (n > kCount || n % 2 == 0 || o % 5 == 0) return;
    }
  };
  uint64_t count = 0;
  uint64_t outOfOrder = 0;
  Change first{}, last{};
  for (const NodeChange& c : result.changedNodes) {
    nextExpected();
    const Change got{newT.IndexOf(c.newEntry), oldT.IndexOf(c.oldEntry), c.fields};
    const uint8_t fields = static_cast<uint8_t>((n % 2 == 0 ? Bit(NodeField::kBbsName) : 0) |
                                                (o % 5 == 0 ? Bit(NodeField::kFlags) : 0));
    if (got != Change{n, o, fields}) ++outOfOrder;
    if (count == 0) first = got;
    last = got;
    ++count;
  }
  nextExpected();
  EXPECT_GT(n, kCount);  // nothing expected was left out
  EXPECT_EQ(0u, outOfOrder);
  // 1350 even new entries against all, 1350 odd ones against 540.
  EXPECT_EQ(1350u * 2700u + 1350u * 540u, count);
  EXPECT_EQ((Change{1, 5, Bit(NodeField::kFlags)}), first);
  const auto both = static_cast<uint8_t>(Bit(NodeField::kBbsName) | Bit(NodeField::kFlags));
  EXPECT_EQ((Change{2700, 2700, both}), last);
}

}  // namespace
}  // namespace tarvo
