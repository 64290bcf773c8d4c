/*
 * Compares two node tables and reports nodes that only one of them holds, new entries marked down,
 * and pairs of entries whose fields differ. Each table gets a hash index, so a node is found
 * without scanning the other table. The first three lists are filled at once, while the differing
 * pairs are worked out only as an iterator moves, through the old table's index that the result
 * carries with it.
 */
#include "report/reading/compare_editions.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <tuple>
#include <utility>

namespace tarvo {
namespace {

uint8_t DifferingFields(const NodeEntry& a, const NodeEntry& b) {
  // Equal bytes are equal fields (most nodes do not change); entries that
  // differ in a byte may still be equal in every field.
  if (std::memcmp(&a, &b, sizeof(NodeEntry)) == 0) return 0;
  // Bit i stands for NodeField i: a difference in the BBS name alone gives 0x02, one in all seven
  // fields 0x7F.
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

static_assert(kNodeTableSize < 0xFFFF, "table indexes and group counts are 16-bit");

NodeIndex::NodeIndex(const NodeTable& table) {
  // For 2700 entries the loop stops at 12 bits, as 2048 * 3 is below 10800 and 4096 * 3 is not. A
  // slot always stays free, which SlotOf needs to end its probe for an absent key.
  const size_t count = static_cast<size_t>(table.count());
  // At most three slots in four taken, so probes stay short.
  slotBits_ = 4;
  while ((size_t{1} << slotBits_) * 3 < count * 4) ++slotBits_;
  slotKeys_.assign(size_t{1} << slotBits_, 0);
  slotFirst_.assign(size_t{1} << slotBits_, 0);
  std::vector<uint16_t> slotOfEntry(count);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t key = Key(table.At(static_cast<int>(i + 1)).node);
    const size_t slot = SlotOf(key);
    // Node "1" has key 0x0131, so its slot holds 0x01310001 after one entry and 0x01310002 after
    // two. The empty text has key 0, yet its slot no longer looks free once the count is raised.
    if (slotKeys_[slot] == 0) slotKeys_[slot] = key << 16;
    ++slotKeys_[slot];
    slotOfEntry[i] = static_cast<uint16_t>(slot);
  }
  // Each group's first position, then its entries in table order.
  uint16_t next = 0;
  for (size_t slot = 0; slot < slotKeys_.size(); ++slot) {
    if (slotKeys_[slot] == 0) continue;
    slotFirst_[slot] = next;
    next = static_cast<uint16_t>(next + (slotKeys_[slot] & 0xFFFF));
  }
  order_.resize(count);
  std::vector<uint16_t> filled(slotKeys_.size(), 0);
  // Going by table index again, not by slot, keeps equal nodes in table order within their group.
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = slotOfEntry[i];
    order_[slotFirst_[slot] + filled[slot]++] = static_cast<uint16_t>(i + 1);
  }
}

uint64_t NodeIndex::Key(const ShortString<5>& node) {
  uint64_t key = node.length;
  for (size_t i = 0; i < node.length; ++i) key = key << 8 | static_cast<uint8_t>(node.chars[i]);
  return key;
}

// The slot of a key, or the free slot where it would go.
size_t NodeIndex::SlotOf(uint64_t key) const {
  const size_t mask = slotKeys_.size() - 1;
  // The top slotBits_ bits of the product pick the slot. slotBits_ must not be 0 here, as a shift
  // by 64 is undefined: the table constructor makes it at least 4, and Find returns early when
  // there are no slots.
  size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - slotBits_));
  while (slotKeys_[slot] != 0 && slotKeys_[slot] >> 16 != key) slot = (slot + 1) & mask;
  return slot;
}

std::pair<size_t, size_t> NodeIndex::Find(const ShortString<5>& node) const {
  if (slotKeys_.empty()) return {0, 0};
  const size_t slot = SlotOf(Key(node));
  if (slotKeys_[slot] == 0) return {0, 0};
  const size_t first = slotFirst_[slot];
  return {first, first + (slotKeys_[slot] & 0xFFFF)};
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
    if (++newIndex_ <= count) {
      std::tie(at_, spanEnd_) = nodes_->oldIndex_.Find(nodes_->newTable_->At(newIndex_).node);
    }
  }
  // A finished walk and end() both arrive at this state, so they compare equal on newIndex_ and
  // at_.
  newIndex_ = count + 1;
  at_ = 0;
  spanEnd_ = 0;
  current_ = {};
}

ChangedNodes::Iterator& ChangedNodes::Iterator::operator++() {
  // at_ still stands on the pair last given; without this step Settle would stop there again.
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
  // The index is moved away here, so this must follow the loop that looks up new nodes in it.
  changes.changedNodes = ChangedNodes(oldTable, newTable, std::move(oldIndex));
  return changes;
}

}  // namespace tarvo
