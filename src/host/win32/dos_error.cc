#include "host/win32/dos_error.h"

#include <windows.h>

#include "host/host.h"
#include "host/dos_error_code.h"

int DosCodeFromWindowsError(unsigned long windows_error, IoOperation operation) {
  switch (windows_error) {
    case ERROR_OPERATION_ABORTED:
      return kHostInterrupted;
    case ERROR_FILE_NOT_FOUND:
      return io_code::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return io_code::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return io_code::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return io_code::kAccessDenied;
    case ERROR_NOT_SAME_DEVICE:
      return io_code::kNotSameDevice;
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
      break;
  }
  // A fault of the disk on an open, erase or rename is a write fault, as on
  // POSIX; anything else there (a sharing or lock violation, a
  // write-protected or missing medium) is refused access.
  switch (windows_error) {
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return io_code::kDiskWriteError;
    default:
      return io_code::kAccessDenied;
  }
}
