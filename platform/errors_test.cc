#include "platform/errors.h"

#include <cerrno>
#include <string>

#include "gtest/gtest.h"

namespace platform {
namespace {

TEST(ErrorsTest, ErrnoToDosNumbers) {
  struct Case {
    int err;
    bool lock;
    uint16_t dos;
  } cases[] = {
      {0, false, 0},         {ENOENT, false, 2},      {ENOTDIR, false, 3},
      {ENAMETOOLONG, false, 3}, {EMFILE, false, 4},   {ENFILE, false, 4},
      {EACCES, false, 5},    {EPERM, false, 5},       {EROFS, false, 5},
      {EISDIR, false, 5},    {EBADF, false, 6},       {ENOMEM, false, 8},
      {EXDEV, false, 17},    {EEXIST, false, 80},     {ENOSPC, false, 101},
      {EIO, false, 101},     {EFBIG, false, 101},     {EBUSY, false, 5},
      {EAGAIN, false, 5},    {EAGAIN, true, 33},      {EACCES, true, 33},
      {EINVAL, true, 1},     {ENOLCK, true, 1},       {EOPNOTSUPP, true, 1},
      {EBADF, true, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dos, DosErrorFromErrno(c.err, c.lock)) << c.err << (c.lock ? " lock" : "");
  }
}

TEST(ErrorsTest, MeaningsForDiagnostics) {
  EXPECT_EQ(std::string("file not found"), DosErrorText(2));
  EXPECT_EQ(std::string("lock violation"), DosErrorText(33));
  EXPECT_EQ(std::string("disk write error"), DosErrorText(101));
  EXPECT_EQ(std::string("unknown error"), DosErrorText(9999));
}

}  // namespace
}  // namespace platform
