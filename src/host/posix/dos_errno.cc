#include "host/posix/dos_errno.h"

#include <cerrno>

#include "host/host.h"
#include "host/dos_error_code.h"

int DosCodeFromErrno(int host_errno, IoOperation operation) {
  switch (host_errno) {
    case EINTR:
      return kHostInterrupted;
    case ENOENT:
      return io_code::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return io_code::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return io_code::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
      return io_code::kAccessDenied;
    case EXDEV:
      return io_code::kNotSameDevice;
    case EBADF:
      return io_code::kFileNotOpen;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return io_code::kDiskWriteError;
    default:
      break;
  }
  switch (operation) {
    case IoOperation::kRead:
      return io_code::kDiskReadError;
    case IoOperation::kWrite:
    case IoOperation::kClose:
      return io_code::kDiskWriteError;
    default:
      // EIO on an open, erase or rename is a failure of the disk; anything
      // else there (a busy or special file) is refused access.
      return host_errno == EIO ? io_code::kDiskWriteError : io_code::kAccessDenied;
  }
}
