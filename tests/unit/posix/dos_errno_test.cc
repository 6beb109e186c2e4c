/*
 * Checks in one table how a POSIX errno and the operation that met it together give a DOS error
 * code.
 */
#include "host/posix/dos_errno.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

// The operation matters because one errno can have several codes: EIO is 100 for a read but 101
// for a write, an open, an erase or a rename, and EINVAL likewise is 100 or 101. EINTR gives
// kHostInterrupted instead of a failure code, so that a caller can tell an interrupted call from a
// failed one.
TEST(DosCodeFromErrnoTest, Table) {
  const struct {
    int host_errno;
    IoOperation operation;
    int code;
  } cases[] = {
      {ENOENT, IoOperation::kOpen, 2},        {ENOTDIR, IoOperation::kOpen, 3},
      {ENAMETOOLONG, IoOperation::kOpen, 3},  {ELOOP, IoOperation::kOpen, 3},
      {EMFILE, IoOperation::kOpen, 4},        {ENFILE, IoOperation::kOpen, 4},
      {EACCES, IoOperation::kOpen, 5},        {EPERM, IoOperation::kErase, 5},
      {EROFS, IoOperation::kOpen, 5},         {EEXIST, IoOperation::kRename, 5},
      {EISDIR, IoOperation::kOpen, 5},        {EXDEV, IoOperation::kRename, 17},
      {EIO, IoOperation::kRead, 100},         {EINVAL, IoOperation::kRead, 100},
      {ENOSPC, IoOperation::kWrite, 101},     {EFBIG, IoOperation::kWrite, 101},
      {EDQUOT, IoOperation::kWrite, 101},     {EIO, IoOperation::kWrite, 101},
      {EINVAL, IoOperation::kWrite, 101},     {ENOSPC, IoOperation::kClose, 101},
      {EBADF, IoOperation::kWrite, 103},     {EINTR, IoOperation::kRead, kHostInterrupted},
      {EINTR, IoOperation::kWrite, kHostInterrupted},
      // A disk that fails an open, erase or rename fails it as a write;
      // anything else there, a busy or special file, is refused access.
      {EIO, IoOperation::kOpen, 101},         {EIO, IoOperation::kErase, 101},
      {EIO, IoOperation::kRename, 101},       {EBUSY, IoOperation::kOpen, 5},
      {EBUSY, IoOperation::kErase, 5},        {ETXTBSY, IoOperation::kRename, 5},
  };
  for (const auto& c : cases) {
    // A mismatch does not end the loop, so the message names the errno and operation of its row.
    EXPECT_EQ(DosCodeFromErrno(c.host_errno, c.operation), c.code)
        << "errno " << c.host_errno << ", operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
