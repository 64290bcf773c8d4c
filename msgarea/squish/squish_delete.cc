// Deleting messages: the frame leaves the message chain, joins the end of
// the free chain and the free-frame cache; the index closes up. The purge
// deletes the oldest messages beyond the base's maximum.
#include "msgarea/squish/squish_area.h"

namespace tarvo {

void SquishArea::PurgeExcess() {
  bool wasLocked = locked;
  if (!locked) LockArea();
  if (!locked) {
    status = kSqErrLockFailed;
    return;
  }
  if (!indexTable) {
    status = kSqErrNoIndex;
  } else {
    int32_t maximum = HeaderS32(kBhMaxMessages);
    int32_t skip = HeaderS32(kBhSkipCount);
    if (maximum > skip && maximum > 0 && skip >= 0) {
      while (MessageCount() > maximum) {
        int32_t before = MessageCount();
        if (skip + 1 > EntryCount()) break;
        DeleteByUmsgid(Entry(static_cast<uint16_t>(skip + 1)).umsgid);
        // A frame that cannot be deleted stops the purge instead of looping.
        if (MessageCount() >= before) break;
      }
    }
  }
  if (!wasLocked) UnlockArea();
}

void SquishArea::DeleteByUmsgid(int32_t id) {
  bool wasLocked = locked;
  if (!locked) LockArea();
  if (!locked) {
    status = kSqErrLockFailed;
    return;
  }
  if (!indexTable) {
    status = kSqErrNoIndex;
  } else {
    uint16_t found = 0;
    for (uint16_t i = 1; i <= EntryCount() && found == 0; ++i) {
      if (Entry(i).umsgid == id) found = i;
    }
    if (found != 0) DeleteEntry(found);
  }
  if (!wasLocked) UnlockArea();
}

// Every frame this touches is checked first; a damaged one stops the delete
// before anything is written.
uint16_t SquishArea::DeleteEntry(uint16_t entry) {
  if (!baseHeaderOk || MessageCount() > indexRecords) {
    status = kSqErrDamaged;
    return status;
  }
  uint32_t offset = Entry(entry).frameOffset;
  SquishFrameHeader h;
  SquishFrameHeader neighbour;
  SquishFrameHeader lastFreeHeader;
  if (ReadSoundFrame(offset, kSquishFrameMessage, h) != 0) return status;
  if (h.prevFrame != 0 && h.prevFrame == h.nextFrame) {
    status = kSqErrDamaged;
    return status;
  }
  if (h.prevFrame != 0 && ReadSoundFrame(h.prevFrame, kSquishFrameMessage, neighbour) != 0) {
    return status;
  }
  if (h.nextFrame != 0 && ReadSoundFrame(h.nextFrame, kSquishFrameMessage, neighbour) != 0) {
    return status;
  }
  uint32_t firstFree = HeaderU32(kBhFirstFree);
  uint32_t lastFree = HeaderU32(kBhLastFree);
  bool freeEmpty = firstFree == 0 || lastFree == 0;
  if (!freeEmpty && ReadSoundFrame(lastFree, kSquishFrameFree, lastFreeHeader) != 0) return status;

  if (h.prevFrame == 0) SetHeaderU32(kBhFirstFrame, h.nextFrame);
  if (h.nextFrame == 0) SetHeaderU32(kBhLastFrame, h.prevFrame);
  h.frameType = kSquishFrameFree;
  UnlinkFrame(h);
  if (freeEmpty) {
    SetHeaderU32(kBhFirstFree, offset);
    SetHeaderU32(kBhLastFree, offset);
    h.nextFrame = 0;
    h.prevFrame = 0;
  } else {
    h.nextFrame = 0;
    h.prevFrame = lastFree;
    lastFreeHeader.nextFrame = offset;
    WriteFrameHeaderAt(lastFreeHeader, lastFree);
    SetHeaderU32(kBhLastFree, offset);
  }
  WriteFrameHeaderAt(h, offset);

  for (uint16_t i = 1; i <= kSquishFreeCacheSize; ++i) {
    if (freeCache[i - 1].offset != 0) continue;
    freeCache[i - 1].offset = offset;
    freeCache[i - 1].length = static_cast<int32_t>(h.frameLength);
    if (i > freeCacheCount) freeCacheCount = i;
    break;
  }

  uint16_t count = static_cast<uint16_t>(MessageCount());
  for (uint16_t i = entry; i < count; ++i) Entry(i) = Entry(static_cast<uint16_t>(i + 1));
  indexRecords = static_cast<uint16_t>(indexRecords - 1);
  MarkEntryChanged(entry);
  SetHeaderS32(kBhMessageCount, count - 1);
  SetHeaderU32(kBhHighestMessage, HeaderU32(kBhHighestMessage) - 1u);
  return 0;
}

}  // namespace tarvo
