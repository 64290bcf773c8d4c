// The area's write lock for one scope: every change to a shared base (a
// save, a delete, a rewrite) holds one while it writes.
#ifndef TARVO_MSGAREA_AREA_LOCK_H_
#define TARVO_MSGAREA_AREA_LOCK_H_

#include "msgarea/message_area.h"

namespace tarvo {

// Takes the lock through the area's LockArea and gives it back through
// UnlockArea when the scope ends, only when it was taken, on every way
// out. Inside a caller's own LockArea it holds one more depth, so the
// base's lock stays the caller's until the caller lets it go.
class AreaLock {
 public:
  explicit AreaLock(MessageArea& area) : area_(area), code_(area.LockArea()) {}
  ~AreaLock() {
    if (held()) area_.UnlockArea();
  }
  AreaLock(const AreaLock&) = delete;
  AreaLock& operator=(const AreaLock&) = delete;

  bool held() const { return code_ == 0; }
  // What LockArea answered: 0, or why the lock is not held.
  uint16_t code() const { return code_; }

 private:
  MessageArea& area_;
  const uint16_t code_;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_AREA_LOCK_H_
