#include "report/compare_editions.h"

#include <algorithm>
#include <compare>
#include <span>

namespace tarvo {
namespace {

// A table's entries ordered by node text, equal nodes in table order.
// Looking nodes up here gives what a scan of the whole table would, in far
// less time on big nets.
class NodeIndex {
 public:
  explicit NodeIndex(const NodeTable& table) {
    keys_.reserve(static_cast<size_t>(table.count()));
    for (int i = 1; i <= table.count(); ++i) keys_.push_back({Key(table.At(i).node), i});
    std::sort(keys_.begin(), keys_.end());
  }

  struct Entry {
    uint64_t key;
    int index;
    auto operator<=>(const Entry&) const = default;
  };

  // The entries with this node, in table order.
  std::span<const Entry> Find(const ShortString<5>& node) const {
    const uint64_t key = Key(node);
    const auto first = std::lower_bound(keys_.begin(), keys_.end(), Entry{key, 0});
    auto last = first;
    while (last != keys_.end() && last->key == key) ++last;
    return std::span<const Entry>(first, last);
  }
  bool Contains(const ShortString<5>& node) const { return !Find(node).empty(); }

 private:
  // The length and the characters of a node text in one number: equal
  // texts give equal keys, different texts different ones.
  static uint64_t Key(const ShortString<5>& node) {
    uint64_t key = node.length;
    for (size_t i = 0; i < node.length; ++i) {
      key = key << 8 | static_cast<uint8_t>(node.chars[i]);
    }
    return key;
  }

  std::vector<Entry> keys_;
};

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

EditionChanges CompareEditions(const NodeTable& oldTable, const NodeTable& newTable) {
  const NodeIndex newIndex(newTable);
  const NodeIndex oldIndex(oldTable);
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
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    for (const NodeIndex::Entry& same : oldIndex.Find(n.node)) {
      const NodeEntry& o = oldTable.At(same.index);
      const uint8_t fields = DifferingFields(n, o);
      if (fields != 0) changes.changedNodes.push_back({&n, &o, fields});
    }
  }
  return changes;
}

}  // namespace tarvo
