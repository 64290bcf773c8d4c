#include "msgarea/message.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// A format with a plain bit, an inverted bit, and bits of its own beside
// them; the codec's word and the attributes must turn into each other.
TEST(AttributeTableTest, WordAndAttributesTurnIntoEachOther) {
  AttributeTable table{};
  table[static_cast<size_t>(Attribute::kLocal)] = StoredBit(0x0100);
  table[static_cast<size_t>(Attribute::kPrivate)] = StoredBit(0x0001);
  table[static_cast<size_t>(Attribute::kNotScanned)] = StoredClearBit(0x0020);
  table[static_cast<size_t>(Attribute::kDirect)] = AlwaysSet();

  struct Case {
    uint32_t word;
    bool local, priv, notScanned;
    uint32_t other;
  };
  const Case cases[] = {
      {0x0000, false, false, true, 0},
      {0x0020, false, false, false, 0},
      {0x0101, true, true, true, 0},
      {0x8000'0020, false, false, false, 0x8000'0000},
      {0x0001'0100, true, false, true, 0x0001'0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Message m;
    m.attributes.Set(Attribute::kDirect, true);  // no bit: stays as it is
    DecodeAttributes(table, c.word, &m);
    EXPECT_EQ(c.local, m.attributes.Has(Attribute::kLocal));
    EXPECT_EQ(c.priv, m.attributes.Has(Attribute::kPrivate));
    EXPECT_EQ(c.notScanned, m.attributes.Has(Attribute::kNotScanned));
    EXPECT_TRUE(m.attributes.Has(Attribute::kDirect));
    EXPECT_EQ(c.other, m.otherAttributeBits);
    EXPECT_EQ(c.word, EncodeAttributes(table, m));
  }
  // Bits an attribute names are the attribute's, whatever otherAttributeBits says.
  Message m;
  m.otherAttributeBits = 0x0101;
  m.attributes.Set(Attribute::kNotScanned, true);
  EXPECT_EQ(0u, EncodeAttributes(table, m));
}

}  // namespace
}  // namespace tarvo
