#include "report/reported_pairs.h"

#include <algorithm>

#include "common/encoding.h"

namespace tarvo {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'V', 'R', 'P'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 12;  // magic, version, reserved word, count
constexpr size_t kMaxLine = 255;
constexpr size_t kMaxText = 0xFFFF;

class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2];
    PutU16(b, v);
    bytes_.insert(bytes_.end(), b, b + 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  // A text with a length byte (short = true) or a length word before it.
  void Text(const std::string& s, bool isShort) {
    const size_t n = std::min(s.size(), isShort ? size_t{0xFF} : kMaxText);
    if (isShort) {
      U8(static_cast<uint8_t>(n));
    } else {
      U16(static_cast<uint16_t>(n));
    }
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads fields in turn; any read past the end makes it fail for good.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }
  uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
  uint16_t U16() { return Take(2) ? GetU16(data_ + pos_ - 2) : 0; }
  uint32_t U32() { return Take(4) ? GetU32(data_ + pos_ - 4) : 0; }
  std::string Text(bool isShort) {
    const size_t n = isShort ? U8() : U16();
    if (!Take(n)) return std::string();
    return std::string(reinterpret_cast<const char*>(data_ + pos_ - n), n);
  }

 private:
  bool Take(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

void PutStamp(Writer& w, const EditionStamp& e) {
  w.Text(e.path, false);
  w.U32(e.size);
  w.U32(e.time);
  w.Text(e.firstLine.substr(0, kMaxLine), true);
}

EditionStamp GetStamp(Reader& r) {
  EditionStamp e;
  e.path = r.Text(false);
  e.size = r.U32();
  e.time = r.U32();
  e.firstLine = r.Text(true);
  return e;
}

}  // namespace

std::vector<uint8_t> EncodeReportedPairs(const std::vector<ReportedPair>& pairs) {
  Writer w;
  for (uint8_t b : kMagic) w.U8(b);
  w.U16(kFormatVersion);
  w.U16(0);
  const size_t count = std::min(pairs.size(), kMaxReportedPairs);
  w.U32(static_cast<uint32_t>(count));
  // The newest are at the end; what does not fit is the oldest.
  for (size_t i = pairs.size() - count; i < pairs.size(); ++i) {
    const ReportedPair& p = pairs[i];
    w.Text(p.config, false);
    w.Text(p.zone, true);
    w.Text(p.net, true);
    PutStamp(w, p.newEdition);
    PutStamp(w, p.oldEdition);
  }
  return std::move(w.bytes());
}

bool DecodeReportedPairs(const uint8_t* data, size_t size, std::vector<ReportedPair>* pairs) {
  pairs->clear();
  if (size < kHeaderSize || !std::equal(kMagic, kMagic + 4, data)) return false;
  Reader r(data, size);
  for (int i = 0; i < 4; ++i) r.U8();
  const uint16_t version = r.U16();
  r.U16();
  const uint32_t count = r.U32();
  if (version != kFormatVersion || count > kMaxReportedPairs) return false;
  std::vector<ReportedPair> read;
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    ReportedPair p;
    p.config = r.Text(false);
    p.zone = r.Text(true);
    p.net = r.Text(true);
    p.newEdition = GetStamp(r);
    p.oldEdition = GetStamp(r);
    read.push_back(std::move(p));
  }
  if (!r.ok() || !r.AtEnd()) return false;
  *pairs = std::move(read);
  return true;
}

bool IsReported(const std::vector<ReportedPair>& pairs, const ReportedPair& pair) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](const ReportedPair& p) { return p == pair; });
}

void RememberPair(std::vector<ReportedPair>* pairs, const ReportedPair& pair) {
  std::erase_if(*pairs, [&](const ReportedPair& p) { return p.SameJob(pair); });
  pairs->push_back(pair);
  if (pairs->size() > kMaxReportedPairs) {
    pairs->erase(pairs->begin(),
                 pairs->begin() + static_cast<std::ptrdiff_t>(pairs->size() - kMaxReportedPairs));
  }
}

}  // namespace tarvo
