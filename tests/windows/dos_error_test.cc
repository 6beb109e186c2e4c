#include "host/win32/dos_error.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

struct ErrorCase {
  DWORD error;
  IoOperation operation;
  int dos_code;
};

TEST(DosCodeFromWindowsErrorTest, MapsEachErrorAsDosReportsIt) {
  const ErrorCase cases[] = {
      // The DOS codes themselves, whatever the operation.
      {ERROR_FILE_NOT_FOUND, IoOperation::kOpen, 2},
      {ERROR_FILE_NOT_FOUND, IoOperation::kErase, 2},
      {ERROR_PATH_NOT_FOUND, IoOperation::kOpen, 3},
      {ERROR_PATH_NOT_FOUND, IoOperation::kRename, 3},
      {ERROR_TOO_MANY_OPEN_FILES, IoOperation::kOpen, 4},
      {ERROR_ACCESS_DENIED, IoOperation::kOpen, 5},
      {ERROR_ACCESS_DENIED, IoOperation::kWrite, 5},
      {ERROR_NOT_SAME_DEVICE, IoOperation::kRename, 17},
      // A name that exists already is access denied, as on DOS.
      {ERROR_ALREADY_EXISTS, IoOperation::kRename, 5},
      {ERROR_FILE_EXISTS, IoOperation::kRename, 5},
      {ERROR_FILE_EXISTS, IoOperation::kOpen, 5},
      // Names Windows cannot take.
      {ERROR_INVALID_NAME, IoOperation::kOpen, 3},
      {ERROR_FILENAME_EXCED_RANGE, IoOperation::kOpen, 3},
      {ERROR_BAD_NETPATH, IoOperation::kOpen, 3},
      {ERROR_DIRECTORY, IoOperation::kOpen, 3},
      // Others by the operation.
      {ERROR_HANDLE_DISK_FULL, IoOperation::kWrite, 101},
      {ERROR_DISK_FULL, IoOperation::kWrite, 101},
      {ERROR_DISK_FULL, IoOperation::kClose, 101},
      {ERROR_NO_DATA, IoOperation::kWrite, 101},
      {ERROR_INVALID_HANDLE, IoOperation::kWrite, 101},
      {ERROR_INVALID_HANDLE, IoOperation::kRead, 100},
      {ERROR_CRC, IoOperation::kRead, 100},
      {ERROR_READ_FAULT, IoOperation::kRead, 100},
      {ERROR_NETNAME_DELETED, IoOperation::kRead, 100},
      // On an open, erase or rename: a disk fault is a write fault, the rest
      // is refused access.
      {ERROR_CRC, IoOperation::kOpen, 101},
      {ERROR_GEN_FAILURE, IoOperation::kErase, 101},
      {ERROR_IO_DEVICE, IoOperation::kRename, 101},
      {ERROR_SHARING_VIOLATION, IoOperation::kOpen, 5},
      {ERROR_LOCK_VIOLATION, IoOperation::kErase, 5},
      {ERROR_WRITE_PROTECT, IoOperation::kOpen, 5},
      {ERROR_NOT_READY, IoOperation::kOpen, 5},
      // A call cancelled before it did anything is tried again.
      {ERROR_OPERATION_ABORTED, IoOperation::kRead, kHostInterrupted},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(DosCodeFromWindowsError(c.error, c.operation), c.dos_code)
        << "error " << c.error << ", operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
