/*
 * Compares two node tables by indexing each by node text and looking up the entries of one in the
 * index of the other. New, deleted and down nodes are gathered into lists at once, while changed
 * nodes are worked out lazily: the iterator holds a position in the new table and a span of the
 * old index, and moves on to the next pair that differs.
 */
#include "report/compare_editions.h"

#include <algorithm>
#include <climits>
#include <compare>
#include <tuple>
#include <utility>

namespace tarvo {
namespace {

// Bit i stands for the field numbered i, so a pair differing in phone (4) and flags (6) gives
// 0x50. This relies on the NodeField values running from 0 without gaps.
uint8_t DifferingFields(const NodeEntry& a, const NodeEntry& b) {
  uint8_t fields = 0;
  for (int i = 0; i < kNodeFieldCount; ++i) {
    const auto field = static_cast<NodeField>(i);
    if (FieldText(a, field) != FieldText(b, field)) fields |= static_cast<uint8_t>(1u << i);
  }
  return fields;
}

}  // namespace

std::string_view FieldText(const NodeEntry& entry, NodeField field) {
  switch (field) {
    case NodeField::kKeyword: return entry.keyword.view();
    case NodeField::kBbsName: return entry.bbsName.view();
    case NodeField::kLocation: return entry.location.view();
    case NodeField::kSysopName: return entry.sysopName.view();
    case NodeField::kPhone: return entry.phone.view();
    case NodeField::kSpeed: return entry.speed.view();
    case NodeField::kFlags: return entry.flags.view();
  }
  return {};
}

NodeIndex::NodeIndex(const NodeTable& table) {
  keys_.reserve(static_cast<size_t>(table.count()));
  for (int i = 1; i <= table.count(); ++i) keys_.push_back({Key(table.At(i).node), i});
  // Entries compare by key, then by table index, which keeps equal nodes in table order.
  std::sort(keys_.begin(), keys_.end());
}

// The length goes in first, then a byte per character: "12" gives 0x023132. Five characters and
// the length need 48 bits, so nothing is shifted out.
uint64_t NodeIndex::Key(const ShortString<5>& node) {
  uint64_t key = node.length;
  for (size_t i = 0; i < node.length; ++i) key = key << 8 | static_cast<uint8_t>(node.chars[i]);
  return key;
}

std::pair<size_t, size_t> NodeIndex::Find(const ShortString<5>& node) const {
  const uint64_t key = Key(node);
  // Table indexes start at 1, so {key, 0} sorts before the node's entries and {key, INT_MAX} after
  // them. An absent node gives an empty span.
  const auto first = std::lower_bound(keys_.begin(), keys_.end(), Entry{key, 0});
  const auto last = std::upper_bound(first, keys_.end(), Entry{key, INT_MAX});
  return {static_cast<size_t>(first - keys_.begin()), static_cast<size_t>(last - keys_.begin())};
}

bool NodeIndex::Contains(const ShortString<5>& node) const {
  const auto [first, last] = Find(node);
  return first != last;
}

ChangedNodes::ChangedNodes(const NodeTable& oldTable, const NodeTable& newTable,
                           NodeIndex oldIndex)
    : oldTable_(&oldTable), newTable_(&newTable), oldIndex_(std::move(oldIndex)) {}

ChangedNodes::Iterator::Iterator(const ChangedNodes* nodes, int newIndex)
    : nodes_(nodes), newIndex_(newIndex) {
  // An end iterator, or one over an empty table, has no entry to look up.
  if (newIndex_ <= nodes_->NewCount()) {
    std::tie(at_, spanEnd_) = nodes_->oldIndex_.Find(nodes_->newTable_->At(newIndex_).node);
  }
  Settle();
}

void ChangedNodes::Iterator::Settle() {
  const int count = nodes_->NewCount();
  while (newIndex_ <= count) {
    const NodeEntry& n = nodes_->newTable_->At(newIndex_);
    for (; at_ < spanEnd_; ++at_) {
      const NodeEntry& o = nodes_->oldTable_->At(nodes_->oldIndex_.IndexAt(at_));
      const uint8_t fields = DifferingFields(n, o);
      if (fields != 0) {
        current_ = {&n, &o, fields};
        return;
      }
    }
    // This node's old entries are used up, so the span is reloaded for the next new entry. A node
    // absent from the old table gives an empty span and is passed over.
    if (++newIndex_ <= count) {
      std::tie(at_, spanEnd_) = nodes_->oldIndex_.Find(nodes_->newTable_->At(newIndex_).node);
    }
  }
  // A walk that runs out must compare equal to end(), so both reach this same state.
  newIndex_ = count + 1;
  at_ = 0;
  spanEnd_ = 0;
  current_ = {};
}

ChangedNodes::Iterator& ChangedNodes::Iterator::operator++() {
  // Step off the current pair first, or Settle would stop at it again.
  ++at_;
  Settle();
  return *this;
}

ChangedNodes::Iterator ChangedNodes::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

EditionChanges CompareEditions(const NodeTable& oldTable, const NodeTable& newTable) {
  const NodeIndex newIndex(newTable);
  NodeIndex oldIndex(oldTable);
  EditionChanges changes;
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    if (!oldIndex.Contains(n.node)) changes.newNodes.push_back(&n);
  }
  for (int i = 1; i <= oldTable.count(); ++i) {
    const NodeEntry& o = oldTable.At(i);
    if (!newIndex.Contains(o.node)) changes.deletedNodes.push_back(&o);
  }
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    if (n.keyword.view() == "Down") changes.downNodes.push_back(&n);
  }
  // The index is moved away here, so this must stay after the last lookup in oldIndex.
  changes.changedNodes = ChangedNodes(oldTable, newTable, std::move(oldIndex));
  return changes;
}

}  // namespace tarvo
