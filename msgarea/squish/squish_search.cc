// Searching for messages addressed to a name (the index hashes preselect,
// the stored name decides), rewriting a loaded header and deleting the
// current message.
#include "msgarea/squish/squish_area.h"

namespace tarvo {

namespace {
constexpr size_t kSearchNameSize = 35;
}  // namespace

void SquishArea::FindAddressedTo(const std::string& name1, const std::string& name2) {
  indexPos = 0;
  LoadIndex();
  searchName1 = UpperText(name1).substr(0, kSearchNameSize);
  searchName2 = UpperText(name2).substr(0, kSearchNameSize);
  searchHash1 = NameHash(name1);
  searchHash2 = NameHash(name2);
  FindNextAddressed();
}

void SquishArea::FindNextAddressed() {
  bool found = false;
  GoToNext();
  while (!found && indexPos <= EntryCount()) {
    while (indexPos <= EntryCount() && Entry(indexPos).hash != searchHash1 &&
           Entry(indexPos).hash != searchHash2) {
      GoToNext();
    }
    if (indexPos > EntryCount()) break;
    LoadHeader();
    std::string to = UpperText(RecipientName());
    // A header that could not be read matches nothing.
    if (headerLoaded && (to == searchName2 || to == searchName1) && !TestReceived()) {
      found = true;
    } else {
      GoToNext();
    }
  }
}

bool SquishArea::FindSucceeded() { return indexPos <= EntryCount(); }

// Only the message header is written: the frame's links on disk may have
// changed since it was loaded (other programs share the base), and the
// message must still be the one that was loaded.
void SquishArea::RewriteHeader() {
  bool wasLocked = locked;
  if (!locked) LockArea();
  if (!locked) {
    status_ = kSqErrLockFailed;
    return;
  }
  uint16_t code = ReadyToChange();
  uint16_t entry = 0;
  for (uint16_t i = 1; code == 0 && i <= EntryCount() && entry == 0; ++i) {
    if (Entry(i).frameOffset == curFrame && Entry(i).umsgid == curUmsgid) entry = i;
  }
  SquishFrameHeader h;
  if (code != 0) {
    status_ = code;
  } else if (!headerLoaded || entry == 0) {
    status_ = kSqErrDamaged;
  } else if (ReadSoundFrame(curFrame, kSquishFrameMessage, h) == 0) {
    // The message header first, made durable; the index hash after it only
    // preselects searches, which read the header anyway.
    code = WriteXmsgCode(curFrame);
    if (code == 0) code = FlushData();
    if (code == 0) {
      frameHeader = h;
      Entry(entry).hash = TestReceived() ? 0 : NameHash(FixedToText(xmsg.data() + kXmTo, kNameSize));
      MarkEntryChanged(entry);
      code = WriteIndexCode();
    }
    if (code != 0) {
      status_ = code;
      needReload = true;
    }
  }
  if (!wasLocked) UnlockArea();
}

void SquishArea::DeleteCurrent() { DeleteByUmsgid(curUmsgid); }

}  // namespace tarvo
