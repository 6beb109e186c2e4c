// The one table from a POSIX errno to the DOS code the program reports.
#pragma once

#include "host/dos_error_code.h"

// Maps a host errno of a failed `operation` to its DOS code: ENOENT 2,
// ENOTDIR/ENAMETOOLONG/ELOOP 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS/EEXIST/
// EISDIR 5, EXDEV 17, EBADF 103; read failures 100; ENOSPC/EFBIG/EDQUOT/EIO
// and other write failures 101. EINTR is kHostInterrupted.
int DosCodeFromErrno(int host_errno, IoOperation operation);
