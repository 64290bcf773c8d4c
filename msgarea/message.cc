#include "msgarea/message.h"

namespace tarvo {

const AttributeEntry& EntryFor(const AttributeTable& table, Attribute a) {
  return table[static_cast<size_t>(a)];
}

namespace {

uint32_t StoredMasks(const AttributeTable& table) {
  uint32_t all = 0;
  for (const AttributeEntry& e : table) {
    if (e.rule == AttributeRule::kStored) all |= e.mask;
  }
  return all;
}

}  // namespace

uint32_t EncodeAttributes(const AttributeTable& table, const Message& m) {
  uint32_t word = m.otherAttributeBits & ~StoredMasks(table);
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const AttributeEntry& e = table[i];
    if (e.rule != AttributeRule::kStored) continue;
    if (m.attributes.Has(static_cast<Attribute>(i)) != e.inverted) word |= e.mask;
  }
  return word;
}

void DecodeAttributes(const AttributeTable& table, uint32_t word, Message* m) {
  m->otherAttributeBits = word & ~StoredMasks(table);
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const AttributeEntry& e = table[i];
    if (e.rule != AttributeRule::kStored) continue;
    m->attributes.Set(static_cast<Attribute>(i), ((word & e.mask) != 0) != e.inverted);
  }
}

}  // namespace tarvo
