// Storing the message built in memory: its header record with the date
// fields, the choice of a frame, the frame itself, its link at the end of
// the message chain and its index entry.
#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/area_lock.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"

namespace tarvo {

namespace {

constexpr uint64_t kMaxDataFileSize = 0x7FFFFFFFu;

}  // namespace

uint16_t SquishArea::StoreMessage() {
  AppendChar('\0');

  EncodeSquishMessage(message(), xmsg_.data());
  EncodeSquishDates(message(), PackedNow(), xmsg_.data());
  // From here on the area answers the header as stored, as a load of it
  // would: the date and time as the date written holds them.
  message() = DecodeSquishMessage(xmsg_.data());

  const AreaLock lock(*this);
  if (!lock.held()) return lock.code();  // 33: another program holds the base
  return StoreNewFrame();
}

// Runs under the lock, before anything is written: 0 when the base agrees
// with itself and has room for one more message, else the error, kept in
// status_ too.
uint16_t SquishArea::CheckRoomForFrame() {
  uint16_t code = ReadyToChange();
  if (code != 0) {
    status_ = code;
    return code;
  }
  // A save that purges closes the index up, which takes it whole; any other
  // adds one record behind the last.
  if (!PurgePositions(viewCount_ + 1).empty()) {
    EnsureWholeIndex();
    if (indexLoadCode_ != 0) {
      status_ = indexLoadCode_;
      return status_;
    }
  }
  const uint32_t count = viewCount_;
  if (indexView_ == IndexView::kWhole && !EnsureTableRoom(count + 1)) {
    status_ = squish::kNoIndex;
    return status_;
  }
  // The header holds the next unique id, so the largest one is never
  // given; the index file stays readable by the file services (2 GiB - 1).
  if (HeaderS32(kBhNextUmsgid) == INT32_MAX ||
      (uint64_t{count} + 1) * kSquishIndexRecordSize > kMaxDataFileSize) {
    status_ = squish::kBaseFull;
    return status_;
  }
  // New frames go at the end of the data; a header that puts it past the
  // end of the file would leave a hole of up to 2 GiB in front of them. A
  // message number past the 31-bit range could never be read back.
  if (HeaderU32(kBhEndOfData) < headerLength || HeaderU32(kBhEndOfData) > DataFileSize() ||
      HeaderS32(kBhNextUmsgid) < 0) {
    status_ = squish::kDamaged;
    return status_;
  }
  return 0;
}

// Runs under the lock. The frame goes where nothing names it yet (past the
// end of data, or into a free frame taken out of the free chain first), is
// linked behind the last frame and made durable; then the index, the header
// and the purge follow in the order of squish_commit.cc. Any failed step is
// answered with its error number.
uint16_t SquishArea::StoreNewFrame() {
  uint16_t code = CheckRoomForFrame();
  if (code != 0) return code;
  const uint32_t count = viewCount_;
  uint32_t msgLen = kSquishXmsgSize + textPos_;
  uint32_t length = msgLen;
  uint32_t offset = 0;
  TakeFreeFrame(length, offset);
  bool reused = takenFromFree_;
  // The file services read sizes up to 2 GiB - 1 only: a frame ending past
  // that would make the whole base unreadable.
  if (!reused && uint64_t{offset} + frameHeaderLength + msgLen > kMaxDataFileSize) {
    status_ = platform::kErrWriteFault;
    return status_;
  }
  uint32_t prev = count > 0 ? HeaderU32(kBhLastFrame) : 0;
  SquishFrameHeader prevHeader;
  if (prev != 0 && ReadSoundFrame(prev, kSquishFrameMessage, prevHeader) != 0) return status_;

  SquishFrameHeader h;
  h.id = kSquishFrameId;
  h.nextFrame = 0;
  h.prevFrame = prev;
  h.frameLength = reused ? length : msgLen;
  h.messageLength = msgLen;
  h.controlLength = 0;
  h.frameType = kSquishFrameMessage;

  // From here on memory runs ahead of the disk until the change is whole.
  needReload_ = true;
  code = reused ? TakeOutOfFreeChain() : 0;
  if (code == 0) code = WriteTextCode(offset);
  if (code == 0) code = WriteXmsgCode(offset);
  if (code == 0) code = WriteFrameChecked(h, offset);
  // The frame is on disk before any link names it: a cut between leaves a
  // link to a whole frame, never to bytes that did not arrive.
  if (code == 0 && prev != 0) code = FlushData();
  if (code == 0 && prev != 0) {
    prevHeader.nextFrame = offset;
    code = WriteFrameChecked(prevHeader, prev);
  }
  if (code == 0) code = FlushData();
  if (code != 0) {
    status_ = code;
    return code;
  }

  const uint32_t n = count + 1;
  int32_t umsgid = HeaderS32(kBhNextUmsgid);
  Entry(n).frameOffset = offset;
  Entry(n).umsgid = umsgid;
  Entry(n).hash = NameHash(FixedToText(xmsg_.data() + kXmTo, kNameSize));
  indexRecords_ = n;
  viewCount_ = n;
  SetHeaderU32(kBhNextUmsgid, static_cast<uint32_t>(umsgid) + 1u);
  if (!reused) SetHeaderU32(kBhEndOfData, frameHeaderLength + offset + msgLen);
  code = RemoveAndCommit(PurgePositions(n), n);
  if (code != 0) {
    status_ = code;
    return code;
  }
  needReload_ = false;
  frameHeader_ = h;
  indexPos_ = viewCount_;
  return 0;
}

void SquishArea::TakeFreeFrame(uint32_t& length, uint32_t& offset) {
  if (!freeCacheLoaded_) LoadFreeFrames();
  takenFromFree_ = false;
  int32_t needed = static_cast<int32_t>(length);
  const uint32_t firstFree = HeaderU32(kBhFirstFree);
  const uint32_t lastFree = HeaderU32(kBhLastFree);
  for (;;) {
    uint16_t best = 0;
    for (uint16_t i = 1; i <= freeCacheCount_; ++i) {
      const FreeEntry& e = freeCache_[i - 1];
      if (e.offset == 0 || e.length <= needed) continue;
      if (best == 0 || e.length < freeCache_[best - 1].length) best = i;
    }
    if (best == 0) break;
    FreeEntry picked = freeCache_[best - 1];
    freeCache_[best - 1] = FreeEntry();
    // The frame and its neighbours in the free chain must hold up before
    // anything is written on their word. Its neighbours are taken from the
    // walk along the forward links, which every change writes first; the
    // chain's own ends are the header's.
    uint32_t candidate = picked.offset;
    uint32_t before = candidate == firstFree ? 0 : picked.prev;
    SquishFrameHeader h;
    SquishFrameHeader neighbour;
    if (ReadSoundFrame(candidate, kSquishFrameFree, h) != 0) continue;
    if (static_cast<int32_t>(h.frameLength) <= needed) continue;
    uint32_t after = candidate == lastFree ? 0 : h.nextFrame;
    if (before != 0 && (ReadSoundFrame(before, kSquishFrameFree, neighbour) != 0 ||
                        neighbour.nextFrame != candidate)) {
      continue;
    }
    if (after != 0 && ReadSoundFrame(after, kSquishFrameFree, neighbour) != 0) continue;
    if (before == 0 && candidate != firstFree) continue;
    offset = candidate;
    length = h.frameLength;
    takenPrev_ = before;
    takenNext_ = after;
    takenFromFree_ = true;
    return;
  }
  length = 0;
  offset = HeaderU32(kBhEndOfData);
}

// Takes the picked frame out of the free chain before anything is written
// into it, so that no step of the save leaves a free chain that leads into
// a message. The forward link is changed first (or the header, at the
// chain's ends); a back link left behind is set right by the next step.
uint16_t SquishArea::TakeOutOfFreeChain() {
  const uint32_t before = takenPrev_;
  const uint32_t after = takenNext_;
  SquishFrameHeader h;
  uint16_t code = 0;
  if (before == 0) {
    SetHeaderU32(kBhFirstFree, after);
    if (after == 0) SetHeaderU32(kBhLastFree, 0);
    code = WriteBaseHeaderCode();
    if (code == 0 && after != 0) code = ReadSoundFrame(after, kSquishFrameFree, h);
    if (code == 0 && after != 0) {
      h.prevFrame = 0;
      code = WriteFrameChecked(h, after);
    }
  } else if (after == 0) {
    SetHeaderU32(kBhLastFree, before);
    code = WriteBaseHeaderCode();
    if (code == 0) code = ReadSoundFrame(before, kSquishFrameFree, h);
    if (code == 0) {
      h.nextFrame = 0;
      code = WriteFrameChecked(h, before);
    }
  } else {
    code = ReadSoundFrame(before, kSquishFrameFree, h);
    if (code == 0) {
      h.nextFrame = after;
      code = WriteFrameChecked(h, before);
    }
    if (code == 0) code = ReadSoundFrame(after, kSquishFrameFree, h);
    if (code == 0) {
      h.prevFrame = before;
      code = WriteFrameChecked(h, after);
    }
  }
  if (code != 0) return code;
  // The cached frame that followed it now follows its predecessor.
  for (uint16_t i = 0; i < freeCacheCount_; ++i) {
    if (after != 0 && freeCache_[i].offset == after) freeCache_[i].prev = before;
  }
  takenFromFree_ = false;
  return 0;
}

void SquishArea::LoadFreeFrames() {
  freeCache_.fill(FreeEntry());
  freeCacheLoaded_ = true;
  freeCacheCount_ = 0;
  uint32_t offset = HeaderU32(kBhFirstFree);
  const uint32_t lastFree = HeaderU32(kBhLastFree);
  uint32_t prev = 0;
  while (offset != 0 && freeCacheCount_ < kSquishFreeCacheSize) {
    // A chain that comes back to a frame already seen ends there.
    bool seen = false;
    for (uint16_t i = 0; i < freeCacheCount_ && !seen; ++i) seen = freeCache_[i].offset == offset;
    if (seen) break;
    SquishFrameHeader h;
    if (ReadSoundFrame(offset, kSquishFrameFree, h) != 0) break;
    // Forward links are written first when a frame leaves the chain, so a
    // back link that differs from the walk is a leftover: set right (this
    // walk runs under the lock).
    if (prev != 0 && h.prevFrame != prev && AreaLocked()) {
      h.prevFrame = prev;
      WriteFrameHeaderAt(h, offset);
    }
    freeCache_[freeCacheCount_].offset = offset;
    freeCache_[freeCacheCount_].length = static_cast<int32_t>(h.frameLength);
    freeCache_[freeCacheCount_].prev = prev;
    ++freeCacheCount_;
    // The header's last free frame ends the chain, whatever its forward
    // link says (a frame being freed may hang there).
    if (offset == lastFree) break;
    prev = offset;
    offset = h.nextFrame;
  }
}

}  // namespace tarvo
