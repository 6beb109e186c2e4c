/*
 * Guesses which edition wrote a user file by counting, in the same bytes, how many records show a
 * date shape under each layout. The file entry point reads a bounded first part into memory,
 * closes the file and hands what it got to the comparison. Only the shape of the date is tested,
 * so "99/99/99" counts too.
 */
#include "userfile/edition_look.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "dos/dos_files.h"
#include "dos/host_io.h"
#include "dos/io_result.h"

namespace {

// How many of the whole records in `bytes` hold a birth date of the form
// "MM/DD/YY" where `layout` puts it.
int DatesAt(const UserRecordLayout& layout, std::string_view bytes) {
  int dates = 0;
  // A partial record at the end is left out, which also keeps the date inside `bytes`.
  for (std::size_t at = 0; at + layout.record_size_bytes <= bytes.size();
       at += layout.record_size_bytes) {
    std::string_view date = bytes.substr(at + layout.birth_date.offset, 8);
    bool shaped = true;
    for (std::size_t i = 0; i < 8; ++i) {
      bool slash = i == 2 || i == 5;
      shaped = shaped && (slash ? date[i] == '/' : date[i] >= '0' && date[i] <= '9');
    }
    if (shaped) ++dates;
  }
  return dates;
}

}  // namespace

const UserRecordLayout& OtherLayout(const UserRecordLayout& ours) {
  // Compares addresses, not contents: `ours` must be the constant itself, since a copy of
  // kLayout5xx would get kLayout5xx back.
  return &ours == &kLayout5xx ? kLayout10 : kLayout5xx;
}

bool LooksLikeOtherEdition(const UserRecordLayout& ours, std::string_view bytes) {
  // A tie gives false, as with an empty file. 1024 bytes of 5.xx records can score 4 in their own
  // layout but at most 1 in the other.
  return DatesAt(OtherLayout(ours), bytes) > DatesAt(ours, bytes);
}

bool UserFileLooksLikeOtherEdition(const UserRecordLayout& ours, const Text& name) {
  HostHandle handle = OpenExistingFile(name, HostOpenMode::kRead);
  if (handle == kNoHandle) {
    TakeIoResult();
    return false;
  }
  // A small file takes a buffer of its own size.
  std::int64_t length = OpenFileLength(handle);
  auto size = std::clamp<std::int64_t>(length, 0, kEditionLookBytes);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = 0;
    auto* into = reinterpret_cast<unsigned char*>(bytes.data() + filled);
    // A short read goes on for the rest; an error or the end of the file stops it, and the bytes
    // read so far are still judged.
    if (ReadFromHost(handle, into, bytes.size() - filled, &got) != 0 || got == 0) break;
    filled += got;
  }
  CloseHostHandle(handle);
  TakeIoResult();
  // Cuts off the filler that no read replaced.
  bytes.resize(filled);
  return LooksLikeOtherEdition(ours, bytes);
}
