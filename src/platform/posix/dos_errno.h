// The one table from a POSIX errno to the DOS code the program reports.
#pragma once

// The kind of operation that failed, for mapping host errors to DOS codes.
enum class IoOperation { kOpen, kRead, kWrite, kClose, kErase, kRename };

// Maps a host errno of a failed `operation` to its DOS code: ENOENT 2,
// ENOTDIR/ENAMETOOLONG/ELOOP 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS/EEXIST/
// EISDIR 5, EXDEV 17, EBADF 103; read failures 100; ENOSPC/EFBIG/EDQUOT/EIO
// and other write failures 101. EINTR is kHostInterrupted.
int DosCodeFromErrno(int host_errno, IoOperation operation);
