// What changed in a net between two editions: the comparison behind the
// report, apart from its formatting and from any file.
#ifndef TARVO_REPORT_READING_COMPARE_EDITIONS_H_
#define TARVO_REPORT_READING_COMPARE_EDITIONS_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "report/reading/node_table.h"

namespace tarvo {

// The fields whose difference makes a node changed, in the order a change
// line lists them.
enum class NodeField : uint8_t { kKeyword, kBbsName, kLocation, kSysopName, kPhone, kSpeed, kFlags };
constexpr int kNodeFieldCount = 7;

std::string_view FieldText(const NodeEntry& entry, NodeField field);

// A node of both editions whose entries differ in at least one field.
struct NodeChange {
  const NodeEntry* newEntry;
  const NodeEntry* oldEntry;
  uint8_t fields;  // bit 1 << NodeField for each field that differs

  bool Changed(NodeField field) const {
    return (fields & (1u << static_cast<unsigned>(field))) != 0;
  }
};

// A table's entries grouped by node text, equal nodes in table order: the
// entries of one node, found without a scan of the table. The groups sit
// in a hash table keyed by the node text, so building the index and each
// look-up take constant time per entry, with no sort.
class NodeIndex {
 public:
  NodeIndex() = default;
  explicit NodeIndex(const NodeTable& table);

  // Positions first .. last - 1 of the entries with this node.
  std::pair<size_t, size_t> Find(const ShortString<5>& node) const;
  bool Contains(const ShortString<5>& node) const;
  // The table index (from 1) of the entry at a position.
  int IndexAt(size_t position) const { return order_[position]; }

 private:
  // The length and the characters of a node text in one number (at most
  // 48 bits): equal texts give equal keys, different texts different ones.
  static uint64_t Key(const ShortString<5>& node);
  size_t SlotOf(uint64_t key) const;

  // A slot holds key << 16 | count of its group, 0 when unused (every
  // group has at least one entry), and the position of the group's first
  // entry in order_.
  std::vector<uint64_t> slotKeys_;
  std::vector<uint16_t> slotFirst_;
  unsigned slotBits_ = 0;
  // Table indexes, group by group.
  std::vector<uint16_t> order_;
};

// The changed nodes: each new entry in table order against each old entry
// of its node in table order (a node twice in the old edition is compared
// twice), where a field differs (exact, case-sensitive). They are found as
// they are walked, so their memory is that of the tables whatever their
// number: a damaged edition holding one node thousands of times makes
// millions of pairs. The tables must outlive the walk.
class ChangedNodes {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NodeChange;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = NodeChange;

    Iterator() = default;
    NodeChange operator*() const { return current_; }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(const Iterator& other) const {
      return newIndex_ == other.newIndex_ && at_ == other.at_;
    }

   private:
    friend class ChangedNodes;
    Iterator(const ChangedNodes* nodes, int newIndex);
    // From the pair at at_ of new entry newIndex_ on, to the first that
    // differs, or to the end.
    void Settle();

    const ChangedNodes* nodes_ = nullptr;
    int newIndex_ = 0;    // from 1; count + 1 at the end
    size_t at_ = 0;       // the old entry's position in the index
    size_t spanEnd_ = 0;  // past the last old entry of the node
    NodeChange current_{};
  };

  ChangedNodes() = default;
  // oldIndex is the old table's.
  ChangedNodes(const NodeTable& oldTable, const NodeTable& newTable, NodeIndex oldIndex);

  Iterator begin() const { return Iterator(this, 1); }
  Iterator end() const { return Iterator(this, NewCount() + 1); }
  bool empty() const { return begin() == end(); }

 private:
  int NewCount() const { return newTable_ != nullptr ? newTable_->count() : 0; }

  const NodeTable* oldTable_ = nullptr;
  const NodeTable* newTable_ = nullptr;
  NodeIndex oldIndex_;
};

// Nodes are matched by their node text alone, exactly; the Host entry
// takes part as node "0".
struct EditionChanges {
  // Entries of the new edition whose node the old one lacks, in table order.
  std::vector<const NodeEntry*> newNodes;
  // Entries of the old edition whose node the new one lacks, in table order.
  std::vector<const NodeEntry*> deletedNodes;
  // Entries of the new edition whose keyword is exactly "Down", whether
  // they were down before or not, in table order.
  std::vector<const NodeEntry*> downNodes;
  ChangedNodes changedNodes;
};

// The entries of the answer point into the tables, which must outlive it.
EditionChanges CompareEditions(const NodeTable& oldTable, const NodeTable& newTable);

}  // namespace tarvo

#endif  // TARVO_REPORT_READING_COMPARE_EDITIONS_H_
