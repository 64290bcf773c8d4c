// Storing the message built in memory: the date fields, the choice of a
// frame, the frame itself, its link at the end of the message chain and its
// index entry.
#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"

namespace tarvo {

uint16_t SquishArea::SaveMessage() {
  AppendChar('\0');

  const DateTime written = ParseDateText(dateText, timeText);
  std::string text = FormatDateTime(written, "DD NNN YY  ") + timeText.substr(0, 5) + ":00";
  TextToFixed(text, kXmDateTextSize, xmsg.data() + kXmDateText);
  PutSquishDate(xmsg.data() + kXmDateWritten, platform::PackDateTime(written));
  PutSquishDate(xmsg.data() + kXmDateArrived, PackedNow());

  bool wasLocked = locked;
  if (!locked) LockArea();
  if (!locked) return kSqErrLockFailed;
  uint16_t result = StoreNewFrame();
  if (!wasLocked) UnlockArea();
  return result;
}

// Runs under the lock. The frame is written completely, and linked behind the
// old last frame, before the base header and index take it in: a failed
// write leaves them as they were and is answered with its error number.
uint16_t SquishArea::StoreNewFrame() {
  if (!baseHeaderOk) {
    status = kSqErrDamaged;
    return status;
  }
  if (MessageCount() >= indexCapacity) {
    WriteIndex();
    LoadIndex();
  }
  if (!indexTable) {
    status = kSqErrNoIndex;
    return status;
  }
  int32_t count = MessageCount();
  if (count >= indexCapacity) {
    status = kSqErrIndexFull;
    return status;
  }
  if (count < 0 || count > indexRecords || HeaderU32(kBhEndOfData) < headerLength) {
    status = kSqErrDamaged;
    return status;
  }

  uint32_t msgLen = kSquishXmsgSize + textPos;
  uint32_t length = msgLen;
  uint32_t offset = 0;
  TakeFreeFrame(length, offset);
  bool reused = length != 0;
  if (!reused && uint64_t{offset} + frameHeaderLength + msgLen > UINT32_MAX) {
    status = platform::kErrWriteFault;
    return status;
  }

  uint32_t prev = HeaderU32(kBhLastFrame);
  SquishFrameHeader prevHeader;
  if (prev != 0 && ReadSoundFrame(prev, kSquishFrameMessage, prevHeader) != 0) return status;

  SquishFrameHeader h;
  h.id = kSquishFrameId;
  h.nextFrame = 0;
  h.prevFrame = prev;
  h.frameLength = reused ? length : msgLen;
  h.messageLength = msgLen;
  h.controlLength = 0;
  h.frameType = kSquishFrameMessage;

  uint16_t code = WriteTextCode(offset);
  if (code == 0) code = WriteXmsgCode(offset);
  if (code == 0) code = WriteFrameChecked(h, offset);
  if (code == 0 && prev != 0) {
    prevHeader.nextFrame = offset;
    code = WriteFrameChecked(prevHeader, prev);
  }
  if (code != 0) {
    // A reused frame goes back to what it was: still a member of the free chain.
    if (reused) WriteFrameChecked(takenHeader, offset);
    takenFromFree = false;
    status = code;
    return code;
  }
  frameHeader = h;

  if (prev == 0) SetHeaderU32(kBhFirstFrame, offset);
  SetHeaderU32(kBhLastFrame, offset);
  if (reused) {
    DetachTakenFrame();
  } else {
    SetHeaderU32(kBhEndOfData, frameHeaderLength + offset + msgLen);
  }

  uint16_t n = static_cast<uint16_t>(count + 1);
  int32_t umsgid = HeaderS32(kBhNextUmsgid);
  Entry(n).frameOffset = offset;
  Entry(n).umsgid = umsgid;
  Entry(n).hash = NameHash(FixedToText(xmsg.data() + kXmTo, kNameSize));
  indexRecords = n;
  MarkEntryChanged(n);
  SetHeaderS32(kBhMessageCount, n);
  SetHeaderU32(kBhNextUmsgid, static_cast<uint32_t>(umsgid) + 1u);
  SetHeaderS32(kBhHighestMessage, n);
  PurgeExcess();
  indexPos = EntryCount();
  return 0;
}

void SquishArea::TakeFreeFrame(uint32_t& length, uint32_t& offset) {
  if (!freeCacheLoaded) LoadFreeFrames();
  takenFromFree = false;
  int32_t needed = static_cast<int32_t>(length);
  for (;;) {
    uint16_t best = 0;
    for (uint16_t i = 1; i <= freeCacheCount; ++i) {
      const FreeEntry& e = freeCache[i - 1];
      if (e.offset == 0 || e.length <= needed) continue;
      if (best == 0 || e.length < freeCache[best - 1].length) best = i;
    }
    if (best == 0) break;
    uint32_t candidate = freeCache[best - 1].offset;
    freeCache[best - 1] = FreeEntry();
    // The frame and its neighbours in the free chain must hold up before
    // anything is written on their word.
    SquishFrameHeader h;
    SquishFrameHeader neighbour;
    if (ReadSoundFrame(candidate, kSquishFrameFree, h) != 0) continue;
    if (static_cast<int32_t>(h.frameLength) <= needed) continue;
    if (h.prevFrame != 0 && ReadSoundFrame(h.prevFrame, kSquishFrameFree, neighbour) != 0) continue;
    if (h.nextFrame != 0 && ReadSoundFrame(h.nextFrame, kSquishFrameFree, neighbour) != 0) continue;
    offset = candidate;
    length = h.frameLength;
    takenHeader = h;
    takenFromFree = true;
    return;
  }
  length = 0;
  offset = HeaderU32(kBhEndOfData);
}

// Takes the reused frame out of the free chain once it holds the message.
void SquishArea::DetachTakenFrame() {
  if (!takenFromFree) return;
  UnlinkFrame(takenHeader);
  if (takenHeader.prevFrame == 0) SetHeaderU32(kBhFirstFree, takenHeader.nextFrame);
  if (takenHeader.nextFrame == 0) SetHeaderU32(kBhLastFree, takenHeader.prevFrame);
  takenFromFree = false;
}

void SquishArea::LoadFreeFrames() {
  freeCache.fill(FreeEntry());
  freeCacheLoaded = true;
  freeCacheCount = 0;
  uint32_t offset = HeaderU32(kBhFirstFree);
  while (offset != 0 && freeCacheCount < kSquishFreeCacheSize) {
    // A chain that comes back to a frame already seen ends there.
    bool seen = false;
    for (uint16_t i = 0; i < freeCacheCount && !seen; ++i) seen = freeCache[i].offset == offset;
    if (seen) break;
    SquishFrameHeader h;
    if (ReadSoundFrame(offset, kSquishFrameFree, h) != 0) break;
    freeCache[freeCacheCount].offset = offset;
    freeCache[freeCacheCount].length = static_cast<int32_t>(h.frameLength);
    ++freeCacheCount;
    offset = h.nextFrame;
  }
}

}  // namespace tarvo
