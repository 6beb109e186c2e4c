#include "userfile/edition_look.h"

#include <algorithm>
#include <string>
#include <utility>

#include "dos/dos_files.h"
#include "dos/host_io.h"
#include "dos/io_result.h"
#include "text/text_helpers.h"

namespace {

// "MM/DD/YY" in digits and slashes.
bool DateShaped(std::string_view date) {
  for (std::size_t i = 0; i < 8; ++i) {
    bool slash = i == 2 || i == 5;
    if (slash ? date[i] != '/' : !IsDigit(date[i])) return false;
  }
  return true;
}

int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// A date shaped so whose month and day could be a birthday's.
bool RealBirthDate(std::string_view date) {
  if (!DateShaped(date)) return false;
  int month = TwoDigits(date.substr(0, 2));
  int day = TwoDigits(date.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The start of any date the board may have written: "05/03/60", "5/3/60".
bool BeginsLikeADate(std::string_view date) {
  return IsDigit(date[0]) && (date[1] == '/' || date[2] == '/');
}

std::string_view DatePlace(const UserRecordLayout& layout, std::string_view record) {
  return record.substr(layout.birth_date.offset, 8);
}

// The bytes of `file` from where it stands, up to `bytes.size()` of them, or
// fewer at its end; false when a read fails.
bool ReadChunk(HostHandle file, std::string& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = 0;
    auto* into = reinterpret_cast<unsigned char*>(bytes.data() + filled);
    if (ReadFromHost(file, into, bytes.size() - filled, &got).code != 0) return false;
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

const UserRecordLayout& OtherLayout(const UserRecordLayout& ours) {
  // Compares addresses, not contents: `ours` must be the constant itself, since a copy of
  // kLayout5xx would get kLayout5xx back.
  return &ours == &kLayout5xx ? kLayout10 : kLayout5xx;
}

EditionMarks& EditionMarks::operator+=(const EditionMarks& more) {
  own_shaped += more.own_shaped;
  own_dated += more.own_dated;
  other_shaped += more.other_shaped;
  other_filled += more.other_filled;
  other_born += more.other_born;
  return *this;
}

EditionMarks MarkEditions(const UserRecordLayout& ours, std::string_view bytes) {
  EditionMarks marks;
  for (std::size_t at = 0; at + ours.record_size_bytes <= bytes.size();
       at += ours.record_size_bytes) {
    std::string_view date = DatePlace(ours, bytes.substr(at, ours.record_size_bytes));
    if (DateShaped(date)) ++marks.own_shaped;
    if (BeginsLikeADate(date)) ++marks.own_dated;
  }
  const UserRecordLayout& other = OtherLayout(ours);
  // Only a file without a date at this edition's places can be refused:
  // the records in use and their birth dates, which cost a look at every
  // byte of a record of nobody, are counted for such a file alone.
  const bool refusable = marks.own_dated == 0;
  for (std::size_t at = 0; at + other.record_size_bytes <= bytes.size();
       at += other.record_size_bytes) {
    std::string_view record = bytes.substr(at, other.record_size_bytes);
    std::string_view date = DatePlace(other, record);
    if (DateShaped(date)) ++marks.other_shaped;
    if (!refusable) continue;
    if (record.find_first_not_of('\0') != std::string_view::npos) ++marks.other_filled;
    if (RealBirthDate(date)) ++marks.other_born;
  }
  return marks;
}

bool BeyondDoubtOther(const EditionMarks& marks) {
  return marks.own_dated == 0 && marks.other_filled > 0 &&
         2 * marks.other_born > marks.other_filled;
}

namespace {

// The verdict of the first look, at the first kEditionLookBytes.
EditionLook FirstLook(const EditionMarks& marks) {
  if (marks.other_shaped <= marks.own_shaped) return EditionLook::kOwn;
  return BeyondDoubtOther(marks) ? EditionLook::kOther : EditionLook::kLikeOther;
}

// The verdict on a file whose bytes `next` gives a chunk at a time: the
// first chunk (up to kEditionLookBytes), then kEditionLookBytes each, fewer
// at the file's end; `next` is false when a read fails. Beyond doubt only
// when the rest of the file does not say otherwise: a record with a date at
// this edition's place ends the doubt at once.
template <typename NextChunk>
EditionVerdict Judge(const UserRecordLayout& ours, NextChunk next) {
  EditionVerdict verdict;
  std::string_view chunk;
  bool read = next(chunk);
  verdict.marks = MarkEditions(ours, chunk);
  verdict.look = FirstLook(verdict.marks);
  bool more = chunk.size() == kEditionLookBytes;
  if (verdict.look == EditionLook::kOther) {
    while (read && more && verdict.marks.own_dated == 0) {
      read = next(chunk);
      more = chunk.size() == kEditionLookBytes;
      verdict.marks += MarkEditions(ours, chunk);
    }
    if (!read || !BeyondDoubtOther(verdict.marks)) verdict.look = EditionLook::kLikeOther;
  }
  return verdict;
}

}  // namespace

EditionLook LookAtEdition(const UserRecordLayout& ours, std::string_view bytes) {
  std::size_t at = 0;
  return Judge(ours, [&](std::string_view& chunk) {
           chunk = bytes.substr(at, kEditionLookBytes);
           at += chunk.size();
           return true;
         })
      .look;
}

namespace {

// The verdict on the file `opened`, which it closes.
EditionVerdict LookThrough(const UserRecordLayout& ours, HostFile opened) {
  HostFileOwner owner(std::move(opened));
  const HostHandle file = owner.handle();
  if (file == kNoHandle) {
    TakeIoResult();
    return EditionVerdict();
  }
  // The first look takes as many bytes as the file has, up to
  // kEditionLookBytes: a small file is read in the calls that it needs.
  std::int64_t length = OpenFileLength(file);
  auto first = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, kEditionLookBytes));
  std::string bytes;
  EditionVerdict verdict = Judge(ours, [&](std::string_view& chunk) {
    bytes.resize(first);
    first = kEditionLookBytes;
    bool read = ReadChunk(file, bytes);
    chunk = bytes;
    return read;
  });
  owner.Close();
  TakeIoResult();
  return verdict;
}

}  // namespace

EditionVerdict LookAtUserFile(const UserRecordLayout& ours, const Text& name) {
  return LookThrough(ours, OpenExistingFile(name, HostOpenMode::kRead));
}

EditionVerdict LookAtOpenUserFile(const UserRecordLayout& ours, RecordFile& users) {
  auto first =
      static_cast<std::size_t>(std::clamp<std::int64_t>(users.length_bytes, 0, kEditionLookBytes));
  HostResult read;
  // Without the memory for the block, the look reads through a handle of
  // its own as below, and the scan asks for the block at its first record.
  bool through_a_handle = !ReadFirstBlock(users, read);
  // A read that fails is the scan's to report, at its first record: the
  // look, which would have read nothing, finds nothing.
  if (!through_a_handle && read.code != 0) return EditionVerdict();
  EditionVerdict verdict;
  if (!through_a_handle) {
    const std::string_view block(reinterpret_cast<const char*>(users.block), users.block_bytes);
    through_a_handle = block.size() < first;
    std::size_t at = 0;
    if (!through_a_handle) {
      verdict = Judge(ours, [&](std::string_view& chunk) {
        const std::size_t wanted = at == 0 ? first : kEditionLookBytes;
        chunk = block.substr(at, wanted);
        at += chunk.size();
        // A full block may stop short of the file's end, which the length
        // asked before the block says.
        if (chunk.size() < wanted && users.block_bytes == users.block_capacity &&
            static_cast<std::int64_t>(block.size()) < users.length_bytes) {
          through_a_handle = true;
          return false;
        }
        return true;
      });
    }
  }
  // The look wants more than the block holds: a host that gave less than
  // the file's first bytes in one read, a file that changed, or a file that
  // points to a refusal beyond its first block. It then reads the file from
  // its start through a handle of its own, as if the block were not there.
  if (through_a_handle) return LookThrough(ours, OpenResolvedFile(users.path, HostOpenMode::kRead));
  return verdict;
}
