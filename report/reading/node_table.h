// Nodelist entries of one net and the tables that hold them.
#ifndef TARVO_REPORT_READING_NODE_TABLE_H_
#define TARVO_REPORT_READING_NODE_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// A string field of at most N characters, stored as length byte + N bytes;
// the bytes behind the characters are zero as they are made.
template <size_t N>
struct ShortString {
  uint8_t length = 0;
  char chars[N] = {};

  void Assign(std::string_view s) {
    length = static_cast<uint8_t>(s.size() < N ? s.size() : N);
    if (length != 0) std::memcpy(chars, s.data(), length);
  }
  std::string_view view() const { return std::string_view(chars, length); }
  std::string str() const { return std::string(view()); }
};

struct NodeEntry {
  // Every field empty and every byte zero, so that two entries read into
  // from their lines are equal byte for byte when their fields are (the
  // comparison looks at that first).
  void Clear();

  ShortString<6> keyword;
  ShortString<5> node;
  ShortString<40> bbsName;
  ShortString<20> location;
  ShortString<40> sysopName;
  ShortString<14> phone;
  ShortString<5> speed;
  ShortString<40> flags;
};
// An entry of empty fields, all of its bytes zero.
inline constexpr NodeEntry kEmptyEntry{};
// A copy of the zero entry: some stores of vector width, where a fill of
// the size would be a string instruction slow to start.
inline void NodeEntry::Clear() { std::memcpy(static_cast<void*>(this), &kEmptyEntry, sizeof *this); }

// The memory limit divides by this figure.
constexpr size_t kNodeEntrySize = 178;
static_assert(sizeof(NodeEntry) == kNodeEntrySize);

constexpr int kNodeTableSize = 2700;

// Entries of one edition's net in file order, indexed from 1.
class NodeTable {
 public:
  int16_t count() const { return count_; }
  const NodeEntry& At(int index) const { return *entries_[static_cast<size_t>(index - 1)]; }
  // index runs from 1 to kNodeTableSize; the count becomes index.
  void Store(int index, const NodeEntry* entry) {
    entries_[static_cast<size_t>(index - 1)] = entry;
    count_ = static_cast<int16_t>(index);
  }

 private:
  std::array<const NodeEntry*, kNodeTableSize> entries_{};
  int16_t count_ = 0;
};

// Hands out entries one by one and takes them all back at once. The
// entries live in blocks of room reserved whole (a large page where the
// system gives one: both full tables fit one block), whose pages are
// taken a step at a time ahead of the entries, as a full net fills
// thousands of them.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() { Release(); }

  // A new entry, a copy of entry.
  NodeEntry* Allocate(const NodeEntry& entry);
  void Release();
  size_t allocated() const { return allocated_; }

 private:
  // 2 MiB a block, its pages taken 64 KiB at a time.
  static constexpr size_t kBlockBytes = size_t{2} << 20;
  static constexpr size_t kBlockEntries = kBlockBytes / sizeof(NodeEntry);
  static constexpr size_t kStepBytes = 65536;
  static_assert(kBlockBytes % kStepBytes == 0 && sizeof(NodeEntry) < kStepBytes);
  struct Block {
    NodeEntry* entries;
    bool reserved;  // from the platform's reserved blocks, else from new[]
  };
  std::vector<Block> blocks_;
  size_t usedInLastBlock_ = kBlockEntries;
  size_t takenInLastBlock_ = 0;  // bytes of the last block whose pages were taken
  size_t allocated_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_READING_NODE_TABLE_H_
