// Writing a change to the base in an order that survives a failure or a
// kill at any step. The data and index are two files and the chains are
// doubly linked, so no single write carries a whole change; instead:
//
//   1. frames that nothing names yet (a new frame past the end of data or
//      a free frame already taken out of the free chain), flushed, then
//      the last frame's link to it; the data file is flushed;
//   2. the index: a new entry appended in place; an index closed up or
//      cut is written whole as a new file renamed over the old one (a
//      power cut may tear a write in place, and a torn index could name a
//      frame twice or drop one); flushed;
//   3. links inside the chain around removed frames, flushed;
//   4. the base header: count, chain ends, end of data, next id, flushed;
//   5. what the header no longer names: the new first frame's back link,
//      and removed frames joined to the end of the free chain.
//
// Until step 4 the index disagrees with the header (in its count or in its
// first or last frame), which the next holder of the lock recognises and
// completes (Reconcile). Nobody follows the first frame's back link or the
// last frame's forward link, so one left over from steps 1 and 5 is harmless.
#include <algorithm>
#include <map>
#include <set>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

uint16_t SquishArea::FlushData() { return FlushBoundFile(dataFile_); }

uint16_t SquishArea::WriteBaseHeaderCode() {
  return WriteBlockAt(dataFile_, 0, baseHeader_.data(), headerLength);
}

uint16_t SquishArea::CommitHeader() {
  uint16_t code = WriteBaseHeaderCode();
  if (code == 0) code = FlushData();
  return code;
}

uint16_t SquishArea::ReadyToChange() {
  if (!AreaLocked()) return squish::kLockFailed;
  if (needReload_) {
    ReadBaseHeader();
    LoadIndexTail();
    freeCacheLoaded_ = false;
    needReload_ = false;
    baseState_ = Reconcile();
  }
  // A base that could not be brought together is tried again next time.
  if (baseState_ != 0) needReload_ = true;
  return baseState_;
}

uint16_t SquishArea::Reconcile() {
  if (!baseHeaderOk_ || MessageCount() < 0 || HeaderU32(kBhEndOfData) < headerLength) {
    return squish::kDamaged;
  }
  if (indexLoadCode_ != 0) return indexLoadCode_;
  const uint32_t first = HeaderU32(kBhFirstFrame);
  const uint32_t last = HeaderU32(kBhLastFrame);
  auto agree = [&] {
    const uint32_t n = viewCount_;
    return static_cast<uint32_t>(MessageCount()) == n &&
           (n == 0 ? first == 0 && last == 0
                   : Entry(1).frameOffset == first && Entry(n).frameOffset == last);
  };
  // The few records the lock read decide the common case; a base to be
  // brought together is looked at whole.
  bool agreed = agree();
  if (indexLoadCode_ != 0) return indexLoadCode_;
  if (!agreed) {
    EnsureWholeIndex();
    if (indexLoadCode_ != 0) return indexLoadCode_;
    agreed = agree();
  }
  if (agreed) return TidyChainEnds();
  const uint32_t n = viewCount_;

  // A change stopped between its index and its header: the index holds
  // the messages as the change meant them, so the chain and the header are
  // brought to it. Every frame it names must hold up first.
  std::vector<SquishFrameHeader> frames(n);
  std::set<uint32_t> offsets;
  uint64_t end = HeaderU32(kBhEndOfData);
  int64_t nextId = HeaderS32(kBhNextUmsgid);
  for (uint32_t i = 1; i <= n; ++i) {
    uint32_t at = Entry(i).frameOffset;
    if (ReadSoundFrame(at, kSquishFrameMessage, frames[i - 1]) != 0) return squish::kDamaged;
    if (!offsets.insert(at).second) return squish::kDamaged;
    end = std::max<uint64_t>(end, uint64_t{at} + frameHeaderLength + frames[i - 1].frameLength);
    nextId = std::max<int64_t>(nextId, int64_t{Entry(i).umsgid} + 1);
  }
  bool wrote = false;
  for (uint32_t i = 1; i <= n; ++i) {
    SquishFrameHeader& h = frames[i - 1];
    uint32_t prev = i > 1 ? Entry(i - 1).frameOffset : 0;
    uint32_t next = i < n ? Entry(i + 1).frameOffset : 0;
    if (h.prevFrame == prev && h.nextFrame == next) continue;
    h.prevFrame = prev;
    h.nextFrame = next;
    uint16_t code = WriteFrameChecked(h, Entry(i).frameOffset);
    if (code != 0) return code;
    wrote = true;
  }
  if (wrote) {
    uint16_t code = FlushData();
    if (code != 0) return code;
  }
  SetHeaderS32(kBhMessageCount, static_cast<int32_t>(n));
  SetHeaderS32(kBhHighestMessage, static_cast<int32_t>(n));
  SetHeaderU32(kBhFirstFrame, n > 0 ? Entry(1).frameOffset : 0);
  SetHeaderU32(kBhLastFrame, n > 0 ? Entry(n).frameOffset : 0);
  SetHeaderU32(kBhEndOfData, static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX)));
  SetHeaderS32(kBhNextUmsgid, static_cast<int32_t>(std::min<int64_t>(nextId, INT32_MAX)));
  uint16_t code = CommitHeader();
  // Records past the count go; frames the chain held but the index no
  // longer names stay where they are, unused (one may hold a message that
  // was being removed, so it is not handed out for reuse).
  if (code == 0 && indexFileRecords_ > n) code = WriteIndexCode();
  if (code == 0) code = TidyChainEnds();
  return code;
}

// A change cut short may leave the first frame of a chain with a back link
// or the last one with a forward link to a frame outside it. Nobody here
// follows them, but another program's writer would: they are cleared.
uint16_t SquishArea::TidyChainEnds() {
  struct End {
    size_t field;
    uint16_t type;
    bool first;
  };
  const End ends[] = {{kBhFirstFrame, kSquishFrameMessage, true},
                      {kBhLastFrame, kSquishFrameMessage, false},
                      {kBhFirstFree, kSquishFrameFree, true},
                      {kBhLastFree, kSquishFrameFree, false}};
  for (const End& e : ends) {
    uint32_t at = HeaderU32(e.field);
    SquishFrameHeader h;
    uint16_t before = status_;
    if (at != 0 && !e.first && e.type == kSquishFrameMessage &&
        ReadSoundFrame(at, e.type, h) != 0 && MendLastLink(at)) {
      status_ = before;
      continue;  // its forward link is cleared already
    }
    // A damaged end is left to the operation that needs it.
    if (at == 0 || ReadSoundFrame(at, e.type, h) != 0) {
      status_ = before;
      continue;
    }
    uint32_t& link = e.first ? h.prevFrame : h.nextFrame;
    if (link == 0) continue;
    link = 0;
    uint16_t code = WriteFrameChecked(h, at);
    if (code != 0) return code;
  }
  return 0;
}

std::vector<uint32_t> SquishArea::PurgePositions(uint32_t count) const {
  std::vector<uint32_t> positions;
  int32_t maximum = HeaderS32(kBhMaxMessages);
  int32_t skip = HeaderS32(kBhSkipCount);
  if (maximum <= skip || maximum <= 0 || skip < 0 || count <= static_cast<uint32_t>(maximum)) {
    return positions;
  }
  uint32_t excess = count - static_cast<uint32_t>(maximum);
  for (uint32_t k = 1; k <= excess; ++k) positions.push_back(static_cast<uint32_t>(skip) + k);
  return positions;
}

// A removal of index positions, worked out and read before anything of it
// is written.
struct SquishArea::Removal {
  // A run of neighbouring removed positions is bridged by the frames
  // either side of it (0 at an end of the chain).
  struct Run {
    uint32_t prev;
    uint32_t next;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> removed;  // the removed frames, in index order
  std::set<uint32_t> gone;        // the removed positions
  // Every frame the change writes, as read; the free chain's last frame.
  std::map<uint32_t, SquishFrameHeader> frames;
  uint32_t lastFree = 0;
};

uint16_t SquishArea::RemoveAndCommit(const std::vector<uint32_t>& positions,
                                     uint32_t changedFrom) {
  const uint32_t n = viewCount_;
  // Closing up moves every entry behind the first removed one.
  if (!positions.empty() && indexView_ != IndexView::kWhole) return squish::kNoIndex;
  Removal plan;
  uint16_t code = PlanRemoval(positions, plan);
  // Everything this change writes must hold up before any of it is written.
  if (code == 0) code = LoadRemovalFrames(plan);
  if (code != 0) return code;

  // 2. The index, closed up.
  if (!positions.empty()) {
    uint32_t to = positions.front();
    for (uint32_t from = positions.front(); from <= n; ++from) {
      if (plan.gone.count(from) != 0) continue;
      Entry(to++) = Entry(from);
    }
    viewCount_ = n - static_cast<uint32_t>(positions.size());
    indexRecords_ = viewCount_;
    changedFrom = std::min(changedFrom, positions.front());
  }
  MarkEntryChanged(changedFrom);
  code = WriteIndexCode();
  if (code != 0) return code;

  // 3. Links inside the chain.
  code = LinkAroundRemoved(plan);
  if (code != 0) return code;

  // 4. The header.
  const uint32_t count = viewCount_;
  SetHeaderS32(kBhMessageCount, static_cast<int32_t>(count));
  SetHeaderS32(kBhHighestMessage, static_cast<int32_t>(count));
  SetHeaderU32(kBhFirstFrame, count > 0 ? Entry(1).frameOffset : 0);
  SetHeaderU32(kBhLastFrame, count > 0 ? Entry(count).frameOffset : 0);
  code = CommitHeader();
  if (code != 0 || plan.removed.empty()) return code;

  // 5. What the header no longer names.
  code = FreeRemovedFrames(plan);
  if (code != 0) return code;
  CacheFreedFrames(plan);
  return 0;
}

// The removed positions in runs; each run is bridged by its neighbours.
uint16_t SquishArea::PlanRemoval(const std::vector<uint32_t>& positions, Removal& plan) {
  const uint32_t n = viewCount_;
  plan.gone.insert(positions.begin(), positions.end());
  for (size_t k = 0; k < positions.size(); ++k) {
    uint32_t at = positions[k];
    if (at < 1 || at > n) return squish::kDamaged;
    plan.removed.push_back(Entry(at).frameOffset);
    if (plan.gone.count(at - 1) == 0) {
      plan.runs.push_back({at > 1 ? Entry(at - 1).frameOffset : 0, 0});
    }
    if (plan.gone.count(at + 1) == 0) {
      plan.runs.back().next = at < n ? Entry(at + 1).frameOffset : 0;
    }
  }
  return 0;
}

// Reads, and checks, every frame the removal writes: the removed ones, their
// neighbours and the free chain's last frame.
uint16_t SquishArea::LoadRemovalFrames(Removal& plan) {
  auto load = [&](uint32_t at, uint16_t type) -> uint16_t {
    if (at == 0 || plan.frames.count(at) != 0) return 0;
    SquishFrameHeader h;
    uint16_t code = ReadSoundFrame(at, type, h);
    if (code == 0) plan.frames[at] = h;
    return code;
  };
  uint16_t code = 0;
  for (uint32_t at : plan.removed) {
    if (code == 0) code = load(at, kSquishFrameMessage);
  }
  for (const Removal::Run& r : plan.runs) {
    if (code == 0) code = load(r.prev, kSquishFrameMessage);
    if (code == 0) code = load(r.next, kSquishFrameMessage);
  }
  uint32_t lastFree = HeaderU32(kBhLastFree);
  if (HeaderU32(kBhFirstFree) == 0) lastFree = 0;
  plan.lastFree = lastFree;
  if (code == 0 && !plan.removed.empty()) code = load(lastFree, kSquishFrameFree);
  return code;
}

// Step 3: each run's neighbours linked to each other, flushed.
uint16_t SquishArea::LinkAroundRemoved(Removal& plan) {
  auto store = [&](uint32_t at) { return WriteFrameChecked(plan.frames[at], at); };
  bool wrote = false;
  for (const Removal::Run& r : plan.runs) {
    if (r.prev == 0) continue;  // the header moves the first frame
    plan.frames[r.prev].nextFrame = r.next;
    uint16_t code = store(r.prev);
    if (code == 0 && r.next != 0) {
      plan.frames[r.next].prevFrame = r.prev;
      code = store(r.next);
    }
    if (code != 0) return code;
    wrote = true;
  }
  return wrote ? FlushData() : 0;
}

// Step 5: the new first frame forgets its old neighbour; the removed frames
// join the free chain, linked among themselves before the chain's last
// frame and then the header take them in.
uint16_t SquishArea::FreeRemovedFrames(Removal& plan) {
  auto store = [&](uint32_t at) { return WriteFrameChecked(plan.frames[at], at); };
  const std::vector<uint32_t>& removed = plan.removed;
  const uint32_t lastFree = plan.lastFree;
  uint16_t code = 0;
  if (!plan.runs.empty() && plan.runs.front().prev == 0 && plan.runs.front().next != 0) {
    plan.frames[plan.runs.front().next].prevFrame = 0;
    code = store(plan.runs.front().next);
    if (code != 0) return code;
  }
  for (size_t k = 0; k < removed.size(); ++k) {
    SquishFrameHeader& h = plan.frames[removed[k]];
    h.frameType = kSquishFrameFree;
    h.prevFrame = k > 0 ? removed[k - 1] : lastFree;
    h.nextFrame = k + 1 < removed.size() ? removed[k + 1] : 0;
    code = store(removed[k]);
    if (code != 0) return code;
  }
  if (lastFree != 0) {
    plan.frames[lastFree].nextFrame = removed.front();
    code = store(lastFree);
    if (code != 0) return code;
  }
  code = FlushData();
  if (code != 0) return code;
  if (lastFree == 0) SetHeaderU32(kBhFirstFree, removed.front());
  SetHeaderU32(kBhLastFree, removed.back());
  return WriteBaseHeaderCode();
}

// The freed frames go into empty slots of the free cache, each naming the
// frame before it in the chain.
void SquishArea::CacheFreedFrames(Removal& plan) {
  uint32_t prev = plan.lastFree;
  for (uint32_t at : plan.removed) {
    for (uint16_t i = 1; i <= kSquishFreeCacheSize; ++i) {
      FreeEntry& e = freeCache_[i - 1];
      if (e.offset != 0) continue;
      e.offset = at;
      e.length = static_cast<int32_t>(plan.frames[at].frameLength);
      e.prev = prev;
      if (i > freeCacheCount_) freeCacheCount_ = i;
      break;
    }
    prev = at;
  }
}

}  // namespace tarvo
