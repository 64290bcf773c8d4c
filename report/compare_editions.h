// What changed in a net between two editions: the comparison behind the
// report, apart from its formatting and from any file.
#ifndef TARVO_REPORT_COMPARE_EDITIONS_H_
#define TARVO_REPORT_COMPARE_EDITIONS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/node_table.h"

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
  // Each new entry in table order against each old entry of its node in
  // table order (a node twice in the old edition is compared twice), where
  // a field differs (exact, case-sensitive).
  std::vector<NodeChange> changedNodes;
};

// The entries of the answer point into the tables, which must outlive it.
EditionChanges CompareEditions(const NodeTable& oldTable, const NodeTable& newTable);

}  // namespace tarvo

#endif  // TARVO_REPORT_COMPARE_EDITIONS_H_
