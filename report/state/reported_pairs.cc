#include "report/state/reported_pairs.h"

#include <algorithm>
#include <utility>

#include "common/encoding.h"

namespace tarvo {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'V', 'R', 'P'};
// Version 1: the records alone. Version 2: an index of the records, then
// the records with how far each report went. Version 3: version 2 followed
// by a log of records appended since the list was last written whole.
constexpr uint16_t kFirstVersion = 1;
constexpr uint16_t kIndexedVersion = 2;
constexpr uint16_t kFormatVersion = 3;
// A log entry: the record's length, the job's key, the record, and a check
// of the three, so that a torn append is told from a whole one.
constexpr size_t kLogHeadSize = 12;
constexpr size_t kLogCheckSize = 8;
constexpr size_t kHeaderSize = kReportedHeaderSize;  // magic, version, reserved, count
constexpr size_t kIndexEntrySize = 16;  // key, offset, length
constexpr size_t kMaxLine = 255;
// The flags byte of a version 2 record: the progress in the low bits.
constexpr uint8_t kProgressBits = 0x0F;
constexpr uint8_t kKeyIsMsgId = 0x40;
constexpr uint8_t kCopyPending = 0x80;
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

constexpr uint64_t kFnvStart = 14695981039346656037ull;

// FNV-1a (64 bits), continued from hash over the bytes.
uint64_t Fnv64(uint64_t hash, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The job's key in the index: FNV-1a (64 bits) of the configuration, the
// zone and the net, each ended by a NUL.
uint64_t JobKey(const ReportedPair& p) {
  uint64_t hash = kFnvStart;
  for (const std::string* text : {&p.config, &p.zone, &p.net}) {
    hash = Fnv64(hash, reinterpret_cast<const uint8_t*>(text->data()), text->size());
    hash = Fnv64(hash, reinterpret_cast<const uint8_t*>(""), 1);  // the NUL
  }
  return hash;
}

void PutRecord(Writer& w, const ReportedPair& p, uint16_t version) {
  w.Text(p.config, false);
  w.Text(p.zone, true);
  w.Text(p.net, true);
  PutStamp(w, p.newEdition);
  PutStamp(w, p.oldEdition);
  if (version < kIndexedVersion) return;
  w.U8(static_cast<uint8_t>(static_cast<uint8_t>(p.progress) | (p.copyPending ? kCopyPending : 0) |
                            (p.keyIsMsgId ? kKeyIsMsgId : 0)));
  w.U32(static_cast<uint32_t>(p.highestBefore));
  w.Text(p.messageKey, true);
}

bool GetRecord(Reader& r, uint16_t version, ReportedPair* p) {
  p->config = r.Text(false);
  p->zone = r.Text(true);
  p->net = r.Text(true);
  p->newEdition = GetStamp(r);
  p->oldEdition = GetStamp(r);
  if (version < kIndexedVersion) return r.ok();
  const uint8_t flags = r.U8();
  p->copyPending = (flags & kCopyPending) != 0;
  p->keyIsMsgId = (flags & kKeyIsMsgId) != 0;
  const uint8_t progress = flags & kProgressBits;
  p->highestBefore = static_cast<int32_t>(r.U32());
  p->messageKey = r.Text(true);
  if (progress > static_cast<uint8_t>(PairProgress::kPosted) ||
      (flags & ~(kProgressBits | kKeyIsMsgId | kCopyPending)) != 0) {
    return false;
  }
  p->progress = static_cast<PairProgress>(progress);
  return r.ok();
}

std::vector<uint8_t> RecordBytes(const ReportedPair& p) {
  Writer w;
  PutRecord(w, p, kFormatVersion);
  return std::move(w.bytes());
}

// Where a version 2 list's records are. An index whose records do not lie
// one after the other, from the end of the index to the end of the file,
// is no index.
struct IndexEntry {
  uint64_t key;
  size_t offset;
  size_t length;
};

// The version of the list (0 for no list) and its record count.
uint16_t ReadHeader(const uint8_t* data, size_t size, uint32_t* count) {
  if (size < kHeaderSize || !std::equal(kMagic, kMagic + 4, data)) return 0;
  const uint16_t version = GetU16(data + 4);
  *count = GetU32(data + 8);
  if (version < kFirstVersion || version > kFormatVersion || *count > kMaxReportedPairs) return 0;
  return version;
}

// The index of a version 2 or 3 list, from its first bytes (at least the
// header and the index) and the size of the whole file; *recordsEnd is
// where its indexed records end (and a version 3 list's log begins).
bool ReadIndexOf(const uint8_t* data, size_t size, uint64_t fileSize,
                 std::vector<IndexEntry>* index, uint64_t* recordsEnd = nullptr) {
  uint32_t count = 0;
  const uint16_t version = ReadHeader(data, size, &count);
  if (version < kIndexedVersion) return false;
  uint64_t at = kHeaderSize + kIndexEntrySize * count;
  if (size < at || fileSize < at) return false;
  index->clear();
  index->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kHeaderSize + kIndexEntrySize * i;
    const IndexEntry entry{GetU64(e), GetU32(e + 8), GetU32(e + 12)};
    if (entry.offset != at || fileSize - at < entry.length) return false;
    at += entry.length;
    index->push_back(entry);
  }
  if (recordsEnd != nullptr) *recordsEnd = at;
  return version == kFormatVersion || at == fileSize;
}

// The whole entries of a log, oldest first (each its key, and its
// record's place in the log's bytes); the first entry that is cut short or
// fails its check ends the log, as a torn append would. Answers where the
// whole entries end.
size_t ScanLog(const uint8_t* log, size_t size, std::vector<IndexEntry>* entries) {
  entries->clear();
  size_t at = 0;
  while (size - at >= kLogHeadSize + kLogCheckSize) {
    const size_t length = GetU32(log + at);
    if (size - at - kLogHeadSize - kLogCheckSize < length) break;
    const size_t checked = kLogHeadSize + length;
    if (Fnv64(kFnvStart, log + at, checked) != GetU64(log + at + checked)) break;
    entries->push_back({GetU64(log + at + 4), at + kLogHeadSize, length});
    at += checked + kLogCheckSize;
  }
  return at;
}

// The list of records (each its key and bytes), oldest first.
std::vector<uint8_t> EncodeRecords(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& records) {
  Writer w;
  for (uint8_t b : kMagic) w.U8(b);
  w.U16(kFormatVersion);
  w.U16(0);
  const size_t count = std::min(records.size(), kMaxReportedPairs);
  const size_t first = records.size() - count;  // the oldest go
  w.U32(static_cast<uint32_t>(count));
  size_t offset = kHeaderSize + kIndexEntrySize * count;
  for (size_t i = first; i < records.size(); ++i) {
    uint8_t key[8];
    PutU64(key, records[i].first);
    w.bytes().insert(w.bytes().end(), key, key + 8);
    w.U32(static_cast<uint32_t>(offset));
    w.U32(static_cast<uint32_t>(records[i].second.size()));
    offset += records[i].second.size();
  }
  for (size_t i = first; i < records.size(); ++i) {
    w.bytes().insert(w.bytes().end(), records[i].second.begin(), records[i].second.end());
  }
  return std::move(w.bytes());
}

// One record of a version 2 list, decoded exactly.
bool DecodeRecord(const uint8_t* data, size_t size, ReportedPair* p) {
  Reader r(data, size);
  return GetRecord(r, kFormatVersion, p) && r.AtEnd();
}

bool DecodeEntry(const uint8_t* data, const IndexEntry& entry, ReportedPair* p) {
  return DecodeRecord(data + entry.offset, entry.length, p) && JobKey(*p) == entry.key;
}

}  // namespace

std::vector<uint8_t> EncodeReportedPairs(const std::vector<ReportedPair>& pairs) {
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records;
  records.reserve(pairs.size());
  for (const ReportedPair& p : pairs) records.emplace_back(JobKey(p), RecordBytes(p));
  return EncodeRecords(records);
}

bool DecodeReportedPairs(const uint8_t* data, size_t size, std::vector<ReportedPair>* pairs) {
  pairs->clear();
  uint32_t count = 0;
  const uint16_t version = ReadHeader(data, size, &count);
  if (version == 0) return false;
  std::vector<ReportedPair> read;
  if (version >= kIndexedVersion) {
    std::vector<IndexEntry> index;
    uint64_t recordsEnd = 0;
    if (!ReadIndexOf(data, size, size, &index, &recordsEnd)) return false;
    for (const IndexEntry& entry : index) {
      ReportedPair p;
      if (!DecodeEntry(data, entry, &p)) return false;
      read.push_back(std::move(p));
    }
    const uint8_t* log = data + recordsEnd;
    std::vector<IndexEntry> logged;
    ScanLog(log, size - recordsEnd, &logged);
    for (const IndexEntry& entry : logged) {
      ReportedPair p;
      if (!DecodeEntry(log, entry, &p)) return false;
      RememberPair(&read, p);
    }
  } else {
    Reader r(data + kHeaderSize, size - kHeaderSize);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
      ReportedPair p;
      if (!GetRecord(r, version, &p)) return false;
      read.push_back(std::move(p));
    }
    if (!r.ok() || !r.AtEnd()) return false;
  }
  *pairs = std::move(read);
  return true;
}

size_t ReportedIndexEnd(const uint8_t* head, size_t size) {
  uint32_t count = 0;
  if (ReadHeader(head, size, &count) < kIndexedVersion) return 0;
  return kHeaderSize + kIndexEntrySize * count;
}

bool ReportedListTakesLog(const uint8_t* head, size_t size) {
  uint32_t count = 0;
  return ReadHeader(head, size, &count) == kFormatVersion;
}

uint64_t ReportedRecordsEnd(const uint8_t* index, size_t size, uint64_t fileSize) {
  std::vector<IndexEntry> entries;
  uint64_t end = 0;
  return ReadIndexOf(index, size, fileSize, &entries, &end) ? end : 0;
}

size_t ReportedLogEnd(const uint8_t* log, size_t size, size_t* entries) {
  std::vector<IndexEntry> logged;
  const size_t end = ScanLog(log, size, &logged);
  *entries = logged.size();
  return end;
}

bool FindJobInLog(const uint8_t* log, size_t size, const ReportedPair& job, ReportedPair* found) {
  std::vector<IndexEntry> logged;
  ScanLog(log, size, &logged);
  const uint64_t key = JobKey(job);
  for (auto e = logged.rbegin(); e != logged.rend(); ++e) {
    if (e->key == key && DecodeJobRecord(log + e->offset, e->length, job, found)) return true;
  }
  return false;
}

std::vector<uint8_t> ReportedLogEntry(const ReportedPair& pair) {
  const std::vector<uint8_t> record = RecordBytes(pair);
  std::vector<uint8_t> entry(kLogHeadSize + record.size() + kLogCheckSize);
  PutU32(entry.data(), static_cast<uint32_t>(record.size()));
  PutU64(entry.data() + 4, JobKey(pair));
  std::copy(record.begin(), record.end(), entry.begin() + kLogHeadSize);
  const size_t checked = kLogHeadSize + record.size();
  PutU64(entry.data() + checked, Fnv64(kFnvStart, entry.data(), checked));
  return entry;
}

std::vector<std::pair<uint32_t, uint32_t>> JobRecordPlaces(const uint8_t* index, size_t size,
                                                           uint64_t fileSize,
                                                           const ReportedPair& job) {
  std::vector<std::pair<uint32_t, uint32_t>> places;
  std::vector<IndexEntry> entries;
  if (!ReadIndexOf(index, size, fileSize, &entries)) return places;
  const uint64_t key = JobKey(job);
  // The newest first: a job has one record, but a hand-made list may hold
  // more.
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (e->key == key) {
      places.emplace_back(static_cast<uint32_t>(e->offset), static_cast<uint32_t>(e->length));
    }
  }
  return places;
}

bool DecodeJobRecord(const uint8_t* data, size_t size, const ReportedPair& job,
                     ReportedPair* found) {
  ReportedPair p;
  if (!DecodeRecord(data, size, &p) || !p.SameJob(job)) return false;
  *found = std::move(p);
  return true;
}

bool FindJobRecord(const uint8_t* data, size_t size, const ReportedPair& job, ReportedPair* found) {
  if (ReportedIndexEnd(data, size) != 0) {
    const uint64_t recordsEnd = ReportedRecordsEnd(data, size, size);
    if (recordsEnd == 0) return false;
    if (FindJobInLog(data + recordsEnd, size - recordsEnd, job, found)) return true;
    for (const auto& [offset, length] : JobRecordPlaces(data, size, size, job)) {
      if (DecodeJobRecord(data + offset, length, job, found)) return true;
    }
    return false;
  }
  std::vector<ReportedPair> pairs;
  if (!DecodeReportedPairs(data, size, &pairs)) return false;
  for (auto p = pairs.rbegin(); p != pairs.rend(); ++p) {
    if (p->SameJob(job)) {
      *found = std::move(*p);
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> PutJobRecord(const uint8_t* data, size_t size, const ReportedPair& pair) {
  const uint64_t key = JobKey(pair);
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records;
  std::vector<IndexEntry> index;
  uint64_t recordsEnd = 0;
  // Drops the records of job's job from those so far: another job's
  // record whose key is this job's stays (the key only finds records).
  const auto supersede = [&records](uint64_t jobKey, const ReportedPair& job) {
    std::erase_if(records, [&](const std::pair<uint64_t, std::vector<uint8_t>>& r) {
      ReportedPair p;
      return r.first == jobKey && DecodeRecord(r.second.data(), r.second.size(), &p) &&
             p.SameJob(job);
    });
  };
  if (ReadIndexOf(data, size, size, &index, &recordsEnd)) {
    records.reserve(index.size() + 1);
    for (const IndexEntry& e : index) {
      records.emplace_back(e.key, std::vector<uint8_t>(data + e.offset, data + e.offset + e.length));
    }
    // The log's records, each in place of its job's earlier one.
    const uint8_t* log = data + recordsEnd;
    std::vector<IndexEntry> logged;
    ScanLog(log, size - recordsEnd, &logged);
    for (const IndexEntry& e : logged) {
      ReportedPair p;
      if (DecodeEntry(log, e, &p)) supersede(e.key, p);
      records.emplace_back(e.key,
                           std::vector<uint8_t>(log + e.offset, log + e.offset + e.length));
    }
    supersede(key, pair);
  } else {
    std::vector<ReportedPair> pairs;
    DecodeReportedPairs(data, size, &pairs);
    for (const ReportedPair& p : pairs) {
      if (!p.SameJob(pair)) records.emplace_back(JobKey(p), RecordBytes(p));
    }
  }
  records.emplace_back(key, RecordBytes(pair));
  return EncodeRecords(records);
}

bool IsReported(const std::vector<ReportedPair>& pairs, const ReportedPair& pair) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](const ReportedPair& p) { return p.SamePair(pair); });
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
