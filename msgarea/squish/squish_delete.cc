// Deleting messages: the index closes up, the frame leaves the message
// chain and joins the end of the free chain and the free-frame cache, in the
// order of squish_commit.cc. The purge deletes the oldest messages beyond
// the base's maximum.
#include "msgarea/area_lock.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

// Each change holds the lock it needs; without it ReadyToChange answers 5
// and nothing is changed.
void SquishArea::PurgeExcess() {
  const AreaLock lock(*this);
  uint16_t code = ReadyToChange();
  if (code == 0) {
    EnsureWholeIndex();
    code = indexLoadCode_;
  }
  if (code == 0) {
    std::vector<uint32_t> positions = PurgePositions(viewCount_);
    if (!positions.empty()) {
      needReload_ = true;
      code = RemoveAndCommit(positions, positions.front());
      if (code == 0) needReload_ = false;
    }
  }
  if (code != 0) status_ = code;
}

void SquishArea::DeleteByUmsgid(int32_t id) {
  const AreaLock lock(*this);
  uint16_t code = ReadyToChange();
  if (code != 0) {
    status_ = code;
  } else {
    uint32_t found = 0;
    for (uint32_t i = 1; i <= EntryCount() && found == 0; ++i) {
      if (Entry(i).umsgid == id) found = i;
    }
    if (found != 0) DeleteEntry(found);
  }
}

// Every frame this touches is checked first; a damaged one stops the delete
// before anything is written.
uint16_t SquishArea::DeleteEntry(uint32_t entry) {
  needReload_ = true;
  uint16_t code = RemoveAndCommit({entry}, entry);
  if (code != 0) {
    status_ = code;
    return code;
  }
  needReload_ = false;
  return 0;
}

}  // namespace tarvo
