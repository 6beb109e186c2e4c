// A whole run of candles5 (run5_fuzzer) or candles10 (run10_fuzzer) in the
// process, on the in-memory host. The input describes the board (the
// configuration, the user records, a previous bulletin and an older backup),
// today's date and what disturbs the run: a key at a chosen poll, one fault
// on a chosen host call, a break or stop request that arrives before a
// chosen host call, a terminal, short reads and writes.
//
// After the run, a small model of its own (the records decoded by the user
// file's layout constants, the lists sorted here, the board's names resolved
// here) is held against what the run did:
//   - the exit code is one that the run's disturbances allow, and the one the
//     model predicts when nothing disturbed the run;
//   - the console's last line matches the exit code ("Created bulletin file
//     X.", an "Error:  ..." line or "Program aborted...", "Runtime error NNN
//     at SSSS:OOOO.", "^C"), word for word where the model knows the message;
//   - a break ends the run through end_process with 255, a stop by its signal;
//   - the user file and every file the run has no business with are left as
//     they were; after a failure or a stop the previous bulletin and the
//     older backup are as they were, no bulletin is left where there was
//     none, and the new bulletin's temporary file is gone; after a written
//     bulletin the previous one is the backup;
//   - a written bulletin (file or standard output) lists today's names and
//     each day's names, each name one of the records' names cut to 31
//     characters, in the lists' order (by bytes, equal names in the reverse of
//     file order, seen through the first name's birth text in a day heading),
//     with counts, date line and day headings that match; the centring blanks
//     are not looked at.
// A fault that a check cannot see past loosens it only as far as the fault
// goes (see Faults): a failed console write may hide the last line, a failed
// lookup may make the bulletin beside an entry of another letter case, a
// failed rename in the swap may have made the backup already, and a failed
// removal may leave the temporary file.
//
// Input layout (a byte past the end of the input reads as 0):
//   0      bulletin path: bits 0-2 the name (0 "BDAY.TXT", 1 "bday.txt",
//          2 "B", 3 "BD", 4 "BDAY.BAK", 5 standard output, 6-7 a name made
//          of the input, see below); bits 3-7 its directory (value % 5: none, "sub\",
//          "SUB\", "nodir\", ".\")
//   1      board files: bit 0 a previous bulletin, 1 an older backup, 2 the
//          previous one read-only, 3 the backup read-only, 4 the previous one
//          spelled in the other letter case, 5 the backup so, 6 a bystander
//          of the same name in the other directory, 7 the host has no second
//          names for a file (no hard links)
//   2      configuration: bits 0-1 its path (the default, "candles.cfg",
//          "CANDLES.CFG", "sub\board.cfg"); bits 2-4 its state (0-4
//          present, 5 missing, 6 read-only, 7 a directory); bit 5 lone CR line
//          ends; bit 6 a Ctrl-Z after the last line; bit 7 only the first
//          (byte 3 % 9) lines
//   3      see byte 2, bit 7
//   4      main directory: bits 0-1 the line ("", ".", "bbs", "C:\BBS\");
//          bit 2 the directories spelled in capitals on the board; bits 3-5
//          the user file (0-4 present, 5 missing, 6 a directory, 7 no mwork
//          directory); bit 6 read-only; bit 7 (1 + byte 5) bytes of a record
//          cut short at its end
//   5      see byte 4, bit 7
//   6      colour line (value % 6: "Y", "y", "Yes", "N", "", "x")
//   7-9    lines 7 to 9 (value % 8: 0-2 the letter that turns the setting
//          on, 3-5 the one that turns it off, in three spellings; 6 "Q", 7 "")
//   10-11  lowest level (16 bits, low byte first); 12 its text (value % 4:
//          decimal, "$" hexadecimal, with blanks before, junk that reads as 0)
//   13-16  today: month, day, year (1980 + value % 120), weekday
//   17     disturbances: bit 0 a key, 1 a fault, 2 a stop request, 3 the
//          request is a stop signal rather than a break; 4 standard output
//          is a terminal, 5 so is standard input; 6 short reads, 7 short
//          writes
//   18     the key's byte; 19 the poll it shows at (Spread)
//   20     the host call the request arrives before (Spread); 21 the signal
//          (value % 3: SIGHUP, SIGQUIT, SIGTERM)
//   22     the fault: the kind of call (value % 17, in HostCall's order);
//   23     the call it comes at (Spread); 24 its code (value % 4: 101, 100,
//          kHostInterrupted, 5); 25 whose calls count (value % 7: any, standard
//          output, the configuration, the user file, the bulletin, the backup,
//          the new bulletin's temporary file)
//   26     bytes a read gives at most; 27 bytes a write takes at most
//   then   the board name, the text after today's names and the input's
//          bulletin name, each a length byte and that many bytes; each byte
//          of the name is a character of kNameAlphabet, 0xFF a NUL
//   then   user records until the input ends, each:
//            repeat: below 0xF0 once; 0xF0 to 0xFE 2 to 16 times; 0xFF
//              then 0xA5: 1 + (the next two bytes, low first) % 3000 times;
//              0xFF then another byte: once, the other byte the form
//            form: bit 2 a raw record (a length byte L, then up to 4 * L bytes
//              of the record, the rest NUL); otherwise bits 0-1 the birth date
//              (0 today, 1 this month on a day of the input, 2 a month of the
//              input, 3 nine bytes of the input) and bits 3-4 the character
//              after the month ('/', '/', '-', NUL)
//            real name and alias: each a length byte (value % 48) and bytes
//            the birth date's bytes for its form; the level (16 bits)
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "require.h"
#include "driver/program.h"
#include "lists/name_list.h"
#include "dos/heap_budget.h"
#include "host/host.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "text/program_version.h"
#include "driver/edition.h"
#include "userfile/user_record_layout.h"

#if CANDLES_FUZZ_EDITION == 10
const Edition& kFuzzEdition = kEdition10;
#else
const Edition& kFuzzEdition = kEdition5xx;
#endif

namespace {

// ---------------------------------------------------------------------------
// Reading the input

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte; 0 past the end.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // Two bytes, low byte first.
  std::uint16_t Word() {
    std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }

  // Up to `count` bytes; fewer at the end of the input.
  std::string Bytes(std::size_t count) {
    std::size_t take = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return bytes;
  }

  bool AtEnd() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A call or poll number from one byte: 1 to 200 one by one, then in steps of
// 60 up to 3,500, so that runs over many records are reached too.
int Spread(std::uint8_t value) { return value < 200 ? 1 + value : 201 + (value - 200) * 60; }

// ---------------------------------------------------------------------------
// The board

constexpr char kPrevious[] = "the previous bulletin\r\n";
constexpr char kOlder[] = "an older backup\r\n";
constexpr char kBystander[] = "a bystander\r\n";
constexpr char kStdoutPath[] = "<stdout>";
constexpr int kMaxRecords = 4000;
constexpr std::uint8_t kManyCopies = 0xA5;  // after 0xFF: a record repeated many times

// The characters of a bulletin name made of the input: letters of the
// board's names in both cases, so that they meet its files, and no
// backslash, so that the name stays in its directory.
constexpr char kNameAlphabet[] = "ABDTXYabdtxy._ 1";

constexpr const char* kFixedNames[5] = {"BDAY.TXT", "bday.txt", "B", "BD", "BDAY.BAK"};
constexpr const char* kDirectoryPrefixes[5] = {"", "sub\\", "SUB\\", "nodir\\", ".\\"};
constexpr const char* kConfigArguments[4] = {nullptr, "candles.cfg", "CANDLES.CFG",
                                             "sub\\board.cfg"};
constexpr const char* kMainDirLines[4] = {"", ".", "bbs", "C:\\BBS\\"};
constexpr const char* kColourLines[6] = {"Y", "y", "Yes", "N", "", "x"};
constexpr int kSignals[3] = {1, 3, 15};
constexpr int kFaultCodes[4] = {101, 100, kHostInterrupted, 5};

// Lines 7 to 9: the letter that turns each on and the one that turns it off.
struct SwitchLetters {
  char on;
  char off;
};
constexpr SwitchLetters kSwitchLetters[3] = {{'A', 'N'}, {'Y', 'N'}, {'A', 'R'}};

enum class FaultTarget { kAny, kStdout, kConfig, kUserFile, kBulletin, kBackup, kNewBulletin };

// One user record and how many times it stands in the file.
struct RepeatedRecord {
  std::string bytes;
  int repeat = 1;
};

// Everything the input chose.
struct RunInput {
  std::string bulletin_path;  // line 1
  int name_form = 0;
  bool place_previous = false, place_older = false;
  bool previous_read_only = false, older_read_only = false;
  bool previous_other_case = false, older_other_case = false;
  bool bystander = false;
  bool no_second_names = false;

  int config_argument = 0;
  int config_state = 0;  // 0 present, 1 missing, 2 read-only, 3 a directory
  bool lone_cr = false, ctrl_z = false;
  int config_lines = 9;

  int main_dir_form = 0;
  bool capitals = false;
  int user_file_state = 0;  // 0 present, 1 missing, 2 a directory, 3 no mwork
  bool user_file_read_only = false;
  std::string cut_short;  // bytes of a record cut short at the file's end

  std::string colour_line;
  std::string switch_lines[3];
  std::string level_line;
  std::int16_t min_level = 0;  // what the level line reads as
  ClockReading clock{};
  std::string board_name, trailer;

  bool key = false, fault = false, stop = false;
  bool output_terminal = false, keyboard_terminal = false;
  char key_byte = 0;
  int key_poll = 1;
  StopRequest request;
  int request_at = 1;
  HostCall fault_call = HostCall::kOpen;
  int fault_nth = 1;
  int fault_code = 0;
  FaultTarget fault_target = FaultTarget::kAny;
  std::size_t max_read = 0, max_write = 0;

  std::vector<RepeatedRecord> records;
};

// A config line of board text: no CR (it would end the line), no Ctrl-Z (it
// would end the file), and with lone CR line ends no LF first (it would
// belong to the line end before).
std::string ConfigText(std::string bytes, bool lone_cr) {
  for (char& c : bytes) {
    if (c == '\r' || c == '\x1a') c = '_';
  }
  if (lone_cr && !bytes.empty() && bytes[0] == '\n') bytes[0] = '_';
  return bytes;
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The level line's text and what it reads as.
void ChooseLevel(RunInput& in, std::uint16_t bits, std::uint8_t form) {
  auto value = static_cast<std::int16_t>(bits);
  char text[16];
  switch (form % 4) {
    case 0:
      std::snprintf(text, sizeof text, "%d", value);
      break;
    case 1:
      std::snprintf(text, sizeof text, "$%X", bits);
      break;
    case 2:
      std::snprintf(text, sizeof text, "  %d", value);
      break;
    default:
      std::snprintf(text, sizeof text, "%dx", value);
      value = 0;
      break;
  }
  in.level_line = text;
  in.min_level = value;
}

std::string SwitchLine(int line, std::uint8_t choice) {
  const SwitchLetters& letters = kSwitchLetters[line];
  int form = choice % 8;
  if (form == 6) return "Q";
  if (form == 7) return "";
  char letter = form < 3 ? letters.on : letters.off;
  switch (form % 3) {
    case 0:
      return std::string(1, letter);
    case 1:
      return std::string(1, static_cast<char>(letter + 0x20));
    default:
      return std::string(1, letter) + "-switch";
  }
}

// Day characters of a birth date: two digits (00 to 32), a blank, '+' or
// '$' before one digit, or two bytes of the input.
std::string DayText(InputReader& r) {
  std::uint8_t day = r.Byte();
  int high = day >> 3;
  switch (day % 8) {
    case 4:
      return " " + std::string(1, static_cast<char>('0' + high % 10));
    case 5:
      return "+" + std::string(1, static_cast<char>('0' + high % 10));
    case 6:
      return "$" + std::string(1, "0123456789ABCDEF"[high % 16]);
    case 7: {
      std::string bytes = r.Bytes(2);
      bytes.resize(2, '\0');
      return bytes;
    }
    default:
      return TwoDigits(high % 33);
  }
}

void PutField(std::string& record, const FieldPlace& place, std::string_view bytes) {
  record.replace(place.offset, std::min(bytes.size(), place.width), bytes.substr(0, place.width));
}

RepeatedRecord ReadRecord(InputReader& r, const UserRecordLayout& layout,
                          const ClockReading& clock) {
  RepeatedRecord repeated;
  // Many copies take two bytes that mutations seldom make: a run over
  // thousands of records is slow, and only the name store's limit needs one.
  std::uint8_t repeat = r.Byte();
  std::uint8_t form = r.Byte();
  if (repeat == 0xFF && form == kManyCopies) {
    repeated.repeat = 1 + r.Word() % 3000;
    form = r.Byte();
  } else if (repeat >= 0xF0 && repeat < 0xFF) {
    repeated.repeat = 2 + (repeat - 0xF0);
  }
  std::string record(layout.record_size_bytes, '\0');
  if (form & 4) {
    std::string bytes = r.Bytes(std::size_t{4} * r.Byte());
    record.replace(0, std::min(bytes.size(), record.size()), bytes.substr(0, record.size()));
    repeated.bytes = record;
    return repeated;
  }
  PutField(record, layout.real_name, r.Bytes(r.Byte() % 48));
  PutField(record, layout.alias, r.Bytes(r.Byte() % 48));
  const char separators[4] = {'/', '/', '-', '\0'};
  char separator = separators[(form >> 3) % 4];
  std::string month = TwoDigits(clock.month);
  std::string date;
  switch (form % 4) {
    case 0:
      date = month + "/" + TwoDigits(clock.day) + "/" + TwoDigits(r.Byte() % 100);
      break;
    case 1:
      date = month + separator + DayText(r) + "/" + TwoDigits(r.Byte() % 100);
      break;
    case 2:
      month = TwoDigits(r.Byte() % 13);
      date = month + separator + DayText(r) + "/" + TwoDigits(r.Byte() % 100);
      break;
    default:
      date = r.Bytes(layout.birth_date.width);
      break;
  }
  PutField(record, layout.birth_date, date);
  std::uint16_t level = r.Word();
  record[layout.level.offset] = static_cast<char>(level & 0xFF);
  record[layout.level.offset + 1] = static_cast<char>(level >> 8);
  repeated.bytes = record;
  return repeated;
}

RunInput ReadInput(const std::uint8_t* data, std::size_t size, const UserRecordLayout& layout) {
  InputReader r(data, size);
  RunInput in;
  std::uint8_t path = r.Byte();
  std::uint8_t files = r.Byte();
  std::uint8_t config = r.Byte();
  std::uint8_t config_lines = r.Byte();
  std::uint8_t main_dir = r.Byte();
  std::uint8_t cut_short = r.Byte();
  in.name_form = path & 7;
  int directory = (path >> 3) % 5;
  in.place_previous = files & 1;
  in.place_older = files & 2;
  in.previous_read_only = files & 4;
  in.older_read_only = files & 8;
  in.previous_other_case = files & 16;
  in.older_other_case = files & 32;
  in.bystander = files & 64;
  in.no_second_names = files & 128;
  in.config_argument = config & 3;
  int state = (config >> 2) & 7;
  in.config_state = state < 5 ? 0 : state - 4;
  in.lone_cr = config & 32;
  in.ctrl_z = config & 64;
  in.config_lines = (config & 128) ? config_lines % 9 : 9;
  in.main_dir_form = main_dir & 3;
  in.capitals = main_dir & 4;
  int user_file = (main_dir >> 3) & 7;
  in.user_file_state = user_file < 5 ? 0 : user_file - 4;
  in.user_file_read_only = main_dir & 64;

  in.colour_line = kColourLines[r.Byte() % 6];
  for (int line = 0; line < 3; ++line) in.switch_lines[line] = SwitchLine(line, r.Byte());
  std::uint16_t level_bits = r.Word();
  ChooseLevel(in, level_bits, r.Byte());
  in.clock.month = r.Byte() % 12 + 1;
  in.clock.day = r.Byte() % 31 + 1;
  in.clock.year = 1980 + r.Byte() % 120;
  in.clock.weekday = r.Byte() % 7;

  std::uint8_t disturb = r.Byte();
  in.key = disturb & 1;
  in.fault = disturb & 2;
  in.stop = disturb & 4;
  in.output_terminal = disturb & 16;
  in.keyboard_terminal = disturb & 32;
  in.key_byte = static_cast<char>(r.Byte());
  in.key_poll = Spread(r.Byte());
  in.request_at = Spread(r.Byte());
  int signal = kSignals[r.Byte() % 3];
  in.request =
      (disturb & 8) ? StopRequest{StopKind::kStop, signal} : StopRequest{StopKind::kBreak, 0};
  in.fault_call = static_cast<HostCall>(r.Byte() % kHostCallKinds);
  in.fault_nth = Spread(r.Byte());
  in.fault_code = kFaultCodes[r.Byte() % 4];
  in.fault_target = static_cast<FaultTarget>(r.Byte() % 7);
  std::uint8_t max_read = r.Byte();
  std::uint8_t max_write = r.Byte();

  in.board_name = ConfigText(r.Bytes(r.Byte()), in.lone_cr);
  in.trailer = ConfigText(r.Bytes(r.Byte()), in.lone_cr);
  std::string name_bytes = r.Bytes(r.Byte());
  std::string name;
  if (in.name_form < 5) {
    name = kFixedNames[in.name_form];
  } else if (in.name_form > 5) {
    // Mostly the alphabet; a byte of 0xFF stands for a NUL, where the name is
    // cut for the disk.
    for (unsigned char c : name_bytes) {
      name.push_back(c == 0xFF ? '\0' : kNameAlphabet[c % (sizeof(kNameAlphabet) - 1)]);
    }
  }
  // Line 1 keeps at most 255 characters.
  in.bulletin_path =
      in.name_form == 5 ? std::string() : (kDirectoryPrefixes[directory] + name).substr(0, 255);

  int total = 0;
  while (!r.AtEnd() && total < kMaxRecords) {
    RepeatedRecord repeated = ReadRecord(r, layout, in.clock);
    repeated.repeat = std::min(repeated.repeat, kMaxRecords - total);
    total += repeated.repeat;
    in.records.push_back(std::move(repeated));
  }
  if (main_dir & 128) {
    in.cut_short = std::string(1 + cut_short % (layout.record_size_bytes - 1), 'x');
  }

  // Short reads and writes, no shorter than keeps a run to a few thousand
  // calls.
  std::size_t user_bytes = static_cast<std::size_t>(total) * layout.record_size_bytes;
  if (disturb & 64) in.max_read = std::max<std::size_t>(1 + max_read * 61u, user_bytes / 2000 + 1);
  if (disturb & 128) in.max_write = total > 100 ? 128u + max_write : 1u + max_write;
  return in;
}

// ---------------------------------------------------------------------------
// Names on the board, as DOS resolves them: the model's own reading of the
// board it built, for the bulletin and backup the run should use.

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 0x20) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 0x20) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string OtherCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 0x20);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 0x20);
    }
  }
  return text;
}

// The name as it reaches the disk: up to its first NUL, at most 79 bytes.
std::string DiskCut(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, 79));
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The board's entries before the run: path -> true for a directory.
using Entries = std::map<std::string, bool>;

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// `path` with its last component in the other letter case when `other`.
std::string Respelled(const std::string& path, bool other) {
  return other ? Join(Parent(path), OtherCase(BaseName(path))) : path;
}

// Where a cut DOS name leads on the board.
struct Resolved {
  std::string path;        // the host path it reaches
  std::string spelled;     // the cut name with each entry found spelled as on the board
  bool found = false;      // the last component names an entry
  bool directory = false;  // ... a directory (the board's top for an empty name)
  bool way_exists = true;  // every directory on the way exists
};

// The entry of `directory` that `component` names but for ASCII letter case,
// the first in byte order; "" when there is none.
std::string CaseVariant(const Entries& entries, const std::string& directory,
                        const std::string& component) {
  for (const auto& [path, is_directory] : entries) {
    if (Parent(path) == directory && SameIgnoringCase(BaseName(path), component)) return path;
  }
  return "";
}

// Resolves a cut DOS name as the board's DOS rules do: backslashes between
// components, "." and "..", each component as written or else in another
// letter case.
Resolved Resolve(const Entries& entries, const std::string& cut) {
  Resolved r;
  r.spelled = cut;
  if (cut.empty()) {
    r.directory = true;  // the empty host path is the board's top
    return r;
  }
  // The components and where each starts; empty ones (doubled or trailing
  // backslashes) count for nothing.
  std::vector<std::pair<std::size_t, std::string>> components;
  for (std::size_t from = 0; from <= cut.size();) {
    std::size_t end = std::min(cut.find('\\', from), cut.size());
    if (end > from) components.emplace_back(from, cut.substr(from, end - from));
    from = end + 1;
  }
  std::string at;
  bool found = true, directory = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const auto& [offset, component] = components[i];
    if (!r.way_exists) {
      at = Join(at, component);
      found = directory = false;
    } else if (component == "." || component == "..") {
      if (component == "..") at = Parent(at);
      found = directory = true;
    } else {
      std::string next = Join(at, component);
      if (entries.count(next) == 0) {
        std::string variant = CaseVariant(entries, at, component);
        if (!variant.empty()) {
          r.spelled.replace(offset, component.size(), BaseName(variant));
          next = variant;
        }
      }
      found = entries.count(next) != 0;
      directory = found && entries.at(next);
      at = next;
    }
    if (i + 1 < components.size() && !(found && directory)) r.way_exists = false;
  }
  r.path = at;
  r.found = found && r.way_exists;
  r.directory = r.found && directory;
  return r;
}

// The bulletin path's last three characters replaced by "BAK".
std::string BackupName(const std::string& path) {
  return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "BAK";
}

// ---------------------------------------------------------------------------
// The model of the run

// The names that one repeated record lists: its copies stand together in the
// file and in a list, since they are equal. The texts are views into the
// record's bytes.
struct Listed {
  std::string_view name;        // cut to 31 characters
  std::string_view birth_text;  // the stored date up to its first NUL
  int index;                    // 1-based place of the first copy in the user file
  int count;                    // copies
};

// What the records give: the lists as the bulletin shows them.
struct ListModel {
  std::vector<Listed> today;
  std::array<std::vector<Listed>, 32> days;  // days[1] to days[31]
  int today_count = 0;
  int month_count = 0;
  int whole_records = 0;
  int heap_full_at = 0;  // the record whose names no longer fit (0: none)
};

struct Config {
  bool colour = false;
  bool use_alias = false, month_section = false, whole_month = false;
  int invalid_line = 0;  // 7, 8 or 9: the first invalid switch line
};

std::string_view FieldUpToNul(std::string_view record, const FieldPlace& place) {
  std::string_view field = record.substr(place.offset, place.width);
  return field.substr(0, field.find('\0'));
}

// The day number of two day characters as the program reads a number:
// blanks, a sign, '$' for hexadecimal, digits to the end; anything else is 0.
int DayNumber(std::string_view day) {
  auto digit = [](char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (day.size() != 2) return 0;
  if (digit(day[0], false) >= 0 && digit(day[1], false) >= 0) {
    return (day[0] - '0') * 10 + day[1] - '0';
  }
  if (day[0] == ' ' || day[0] == '+') return std::max(digit(day[1], false), 0);
  if (day[0] == '$') return std::max(digit(day[1], true), 0);
  return 0;
}

// Sorted by bytes; equal names in the reverse of file order.
void SortListed(std::vector<Listed>& list) {
  std::sort(list.begin(), list.end(), [](const Listed& a, const Listed& b) {
    int order = a.name.compare(b.name);  // char_traits<char> compares as unsigned bytes
    return order != 0 ? order < 0 : a.index > b.index;
  });
}

ListModel ModelLists(const RunInput& in, const Config& config, const UserRecordLayout& layout) {
  ListModel model;
  const std::size_t capacity = kHeapBudgetBytes / ((kNameNodeBlockBytes + 7) / 8 * 8);
  std::size_t nodes = 0;
  std::string month = TwoDigits(in.clock.month);
  std::string day = TwoDigits(in.clock.day);
  int index = 0;
  for (const RepeatedRecord& repeated : in.records) {
    std::string_view record = repeated.bytes;
    std::string_view name =
        FieldUpToNul(record, config.use_alias ? layout.alias : layout.real_name).substr(0, 31);
    std::string_view date = record.substr(layout.birth_date.offset, layout.birth_date.width);
    std::string_view birth_text = date.substr(0, date.find('\0'));
    auto level =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(record[layout.level.offset]) |
                                  static_cast<std::uint8_t>(record[layout.level.offset + 1]) << 8);
    bool same_month = date.substr(0, 2) == month;
    bool today = same_month && date[2] == '/' && date.substr(3, 2) == day && level >= in.min_level;
    std::string_view day_chars = date.substr(3, 2);
    int day_number = DayNumber(day_chars);
    bool this_month = same_month && (config.whole_month || day_chars > day) && day_number >= 1 &&
                      day_number <= 31;
    // The copies' names go to the lists together; the name store is full at
    // the first copy whose names no longer fit.
    std::size_t per_copy = (today ? 1 : 0) + (this_month ? 1 : 0);
    auto copies = static_cast<std::size_t>(repeated.repeat);
    if (per_copy != 0 && model.heap_full_at == 0 && nodes + per_copy * copies > capacity) {
      model.heap_full_at = index + static_cast<int>((capacity - nodes) / per_copy) + 1;
    }
    nodes += per_copy * copies;
    if (today) {
      model.today.push_back({name, birth_text, index + 1, repeated.repeat});
      model.today_count += repeated.repeat;
    }
    if (this_month) {
      model.days[static_cast<std::size_t>(day_number)].push_back(
          {name, birth_text, index + 1, repeated.repeat});
      model.month_count += repeated.repeat;
    }
    index += repeated.repeat;
  }
  model.whole_records = index;
  SortListed(model.today);
  for (std::vector<Listed>& list : model.days) SortListed(list);
  return model;
}

Config ModelConfig(const RunInput& in) {
  Config config;
  config.colour = !in.colour_line.empty() && (in.colour_line[0] == 'Y' || in.colour_line[0] == 'y');
  bool values[3] = {};
  for (int line = 0; line < 3; ++line) {
    std::string text = line + 6 < in.config_lines ? in.switch_lines[line] : std::string();
    char first = text.empty() ? '\0' : text[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 0x20);
    if (first != kSwitchLetters[line].on && first != kSwitchLetters[line].off) {
      config.invalid_line = 7 + line;
      break;
    }
    values[line] = first == kSwitchLetters[line].on;
  }
  config.use_alias = values[0];
  config.month_section = values[1];
  config.whole_month = values[2];
  return config;
}

// ---------------------------------------------------------------------------
// The board built on the host, and where the model expects its bulletins

struct Board {
  Entries entries;                           // before the run
  std::map<std::string, std::string> files;  // before the run
  std::set<std::string> read_only;           // files marked read-only
  std::string config_path;                   // host path
  std::string config_shown;                  // as the console names it
  std::string main_dir_shown;                // line 2 with its backslash
  std::string user_file;                     // host path
  bool user_file_present = false;

  bool stdout_bulletin = false;  // line 1 is empty
  bool creatable = false;        // the bulletin can be created (and backed up)
  std::string bulletin_target;   // host path line 1 reaches
  std::string bulletin_file;     // host path the bulletin is written to, when creatable
  bool previous = false;         // a previous bulletin there, to become the backup
  std::string previous_bytes;
  std::string older;          // the file under the backup's name, erased first ("" none)
  std::string backup;         // host path the backup is made at, when creatable ("" none)
  std::string backup_target;  // host path the backup's name reaches as spelled
};

void AddEntry(Board& board, MemoryHost& host, const std::string& path, bool directory) {
  for (std::string at = Parent(path); !at.empty(); at = Parent(at)) board.entries[at] = true;
  board.entries[path] = directory;
  if (directory) host.MakeDirectory(path);
}

void AddFile(Board& board, MemoryHost& host, const std::string& path, const std::string& bytes,
             bool read_only = false) {
  AddEntry(board, host, path, false);
  board.files[path] = bytes;
  if (read_only) board.read_only.insert(path);
  host.WriteFile(path, bytes);
  host.SetReadOnly(path, read_only);
}

std::string ConfigBytes(const RunInput& in) {
  std::string lines[9] = {in.bulletin_path,   kMainDirLines[in.main_dir_form],
                          in.colour_line,     in.board_name,
                          in.trailer,         in.level_line,
                          in.switch_lines[0], in.switch_lines[1],
                          in.switch_lines[2]};
  std::string bytes;
  for (int i = 0; i < in.config_lines; ++i) bytes += lines[i] + (in.lone_cr ? "\r" : "\r\n");
  if (in.ctrl_z) bytes += "\x1a";
  return bytes;
}

// True when `bytes` are the records (and the record cut short) of `in`.
bool IsUserFile(std::string_view bytes, const RunInput& in) {
  std::size_t at = 0;
  for (const RepeatedRecord& repeated : in.records) {
    for (int copy = 0; copy < repeated.repeat; ++copy, at += repeated.bytes.size()) {
      if (bytes.substr(at, repeated.bytes.size()) != repeated.bytes) return false;
    }
  }
  return bytes.substr(at) == in.cut_short;
}

std::string UserFileBytes(const RunInput& in) {
  std::string bytes;
  std::size_t total = in.cut_short.size();
  for (const RepeatedRecord& repeated : in.records)
    total += repeated.bytes.size() * static_cast<std::size_t>(repeated.repeat);
  bytes.reserve(total);
  for (const RepeatedRecord& repeated : in.records) {
    for (int copy = 0; copy < repeated.repeat; ++copy) bytes += repeated.bytes;
  }
  bytes += in.cut_short;
  return bytes;
}

// Puts the user file, the configuration and the bulletin's files on the host.
Board BuildBoard(const RunInput& in, MemoryHost& host) {
  Board board;
  AddEntry(board, host, "sub", true);

  const char* argument = kConfigArguments[in.config_argument];
  board.config_shown = argument == nullptr ? "candles.cfg" : argument;
  board.config_path = in.config_argument == 3 ? "sub/board.cfg" : "candles.cfg";
  if (in.config_state == 0 || in.config_state == 2) {
    AddFile(board, host, board.config_path, ConfigBytes(in), in.config_state == 2);
  } else if (in.config_state == 3) {
    AddEntry(board, host, board.config_path, true);
  }

  const std::string main_dirs[4] = {"", "", "bbs", "C:/BBS"};
  std::string main_dir =
      in.capitals ? OtherCase(main_dirs[in.main_dir_form]) : main_dirs[in.main_dir_form];
  std::string line = kMainDirLines[in.main_dir_form];
  board.main_dir_shown = !line.empty() && line.back() == '\\' ? line : line + "\\";
  std::string mwork = Join(main_dir, in.capitals ? "MWORK" : "mwork");
  board.user_file = Join(mwork, in.capitals ? "USERS.DAT" : "users.dat");
  if (in.user_file_state == 0) {
    // The user file can be large: it goes to the host without a copy, and
    // is checked against the records after the run.
    AddEntry(board, host, board.user_file, false);
    host.WriteFile(board.user_file, UserFileBytes(in));
    host.SetReadOnly(board.user_file, in.user_file_read_only);
    board.user_file_present = true;
  } else if (in.user_file_state == 1) {
    AddEntry(board, host, mwork, true);
  } else if (in.user_file_state == 2) {
    AddEntry(board, host, board.user_file, true);
  } else if (!main_dir.empty()) {
    AddEntry(board, host, main_dir, true);
  }
  return board;
}

// Where the run writes the new bulletin until it is whole ("" for none).
std::string NewBulletinPath(const Board& board) {
  return board.bulletin_target.empty() ? std::string() : board.bulletin_target + ".candles-new";
}

// Places the previous bulletin, an older backup and a bystander for the
// bulletin path, and works out where the run is to write the bulletin and
// make the backup.
void PlaceBulletinFiles(const RunInput& in, MemoryHost& host, Board& board) {
  if (in.bulletin_path.empty()) {
    board.stdout_bulletin = true;
    board.creatable = true;
    return;
  }
  std::string cut = DiskCut(in.bulletin_path);
  Resolved target = Resolve(board.entries, cut);
  bool free_name = !cut.empty() && target.way_exists && !target.found;
  if (in.place_previous && free_name) {
    AddFile(board, host, Respelled(target.path, in.previous_other_case), kPrevious,
            in.previous_read_only);
    target = Resolve(board.entries, cut);
  }
  if (in.bystander && !cut.empty() && target.way_exists && !target.directory) {
    std::string other = Join(Parent(target.path).empty() ? "sub" : "", BaseName(target.path));
    if (board.entries.count(other) == 0) AddFile(board, host, other, kBystander);
  }
  board.bulletin_target = target.path;

  // The backup's name comes from the bulletin's name as spelled on the board.
  std::string disk_path = target.spelled + in.bulletin_path.substr(cut.size());
  std::string backup_cut = DiskCut(BackupName(disk_path));
  bool backup_is_bulletin = SameIgnoringCase(DiskCut(disk_path), backup_cut);
  // The three characters the backup's name replaces must not reach into the
  // folder part (a backslash, slash or drive colon).
  auto folder_part = [](const std::string& name) {
    std::size_t end = name.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
  };
  bool backup_leaves_folder = folder_part(DiskCut(disk_path)) != folder_part(backup_cut);
  Resolved backup = Resolve(board.entries, backup_cut);
  if (backup.way_exists && !backup.found) board.backup_target = backup.path;
  if (in.place_older && !backup_is_bulletin && backup.way_exists && !backup.found) {
    AddFile(board, host, Respelled(backup.path, in.older_other_case), kOlder, in.older_read_only);
    backup = Resolve(board.entries, backup_cut);
  }

  if (!target.way_exists || target.directory) return;  // nothing can be created there
  if (target.found) {
    // A read-only file counts as absent, and cannot be emptied either.
    auto previous = board.files.find(target.path);
    if (previous == board.files.end() || board.read_only.count(target.path) != 0) return;
    board.previous = true;
    board.previous_bytes = previous->second;
    if (backup_is_bulletin || backup_leaves_folder || !backup.way_exists) return;
    if (backup.found) {
      // An older backup is erased first; one that cannot be is in the way.
      if (board.files.count(backup.path) == 0 || board.read_only.count(backup.path) != 0) return;
      board.older = backup.path;
    }
    Entries without_older = board.entries;
    without_older.erase(board.older);
    Resolved made = Resolve(without_older, backup_cut);
    if (made.found) return;
    board.backup = made.path;
  }
  board.bulletin_file = target.path;
  board.creatable = true;
}

// ---------------------------------------------------------------------------
// Reporting a failed check

// The run being checked, for the report of a failed check.
const MemoryHost* g_host = nullptr;
const FaultInjectingHost* g_faulty = nullptr;  // the faults put on its calls

void PrintBytes(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else if (c == '\n') {
      std::fputs("\\n\n    ", stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
}

// Reports a failed check with the run's console output and files, and
// aborts, which the fuzzer reports as a crash and keeps the input for.
[[noreturn]] void Fail(const char* what, std::string_view expected, std::string_view got) {
  std::fprintf(stderr, "run fuzzer: %s\n  expected: \"", what);
  PrintBytes(expected);
  std::fprintf(stderr, "\"\n  got:      \"");
  PrintBytes(got);
  std::fprintf(stderr, "\"\n");
  if (g_host != nullptr) {
    std::fprintf(stderr, "  console:\n    ");
    PrintBytes(g_host->StandardOutputBytes());
    std::fprintf(stderr, "\n  files after the run:\n");
    for (const auto& [path, bytes] : g_host->Files()) {
      std::fprintf(stderr, "    %s (%zu bytes): ", path.c_str(), bytes.size());
      PrintBytes(std::string_view(bytes).substr(0, 60));
      std::fprintf(stderr, "\n");
    }
    for (const FiredFault& fired : g_faulty->FiredFaults()) {
      std::fprintf(stderr, "  fault: call %d on \"%s\", code %d\n", static_cast<int>(fired.call),
                   fired.path.c_str(), fired.code);
    }
  }
  std::abort();
}

// ---------------------------------------------------------------------------
// The bulletin the model expects

struct Colours {
  std::string_view accent, title, text, leader, no_party, frown;
};

Colours ColoursFor(bool colour) {
  if (!colour) return {};
  return {"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D"};
}

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
const std::string kRule(76, '\xC4');
const std::string kDayFrame(6, '\xC4');
const std::string kDots(64, '.');

std::string_view Ordinal(int day) {
  if (day == 1 || day == 21 || day == 31) return "st";
  if (day == 2 || day == 22) return "nd";
  if (day == 3 || day == 23) return "rd";
  return "th";
}

// Where matching a bulletin stopped.
struct Mismatch {
  const char* shows = nullptr;  // what the line that differs shows; nullptr: none differs
  std::string expected, got;
  std::size_t end = 0;  // where the last line matched ends
};

// Reads a bulletin's bytes line by line against the lines the model gives,
// each as the pieces it is joined from, without joining them.
class BulletinMatcher {
 public:
  BulletinMatcher(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  // The next line is `pieces` joined, after the blanks that centre it when
  // `centred`, cut where the whole line would pass 255 characters, then
  // CR LF. After the first line that differs, every call is false.
  bool Line(const char* shows, std::initializer_list<std::string_view> pieces,
            bool centred = true) {
    if (result_.shows != nullptr) return false;
    std::size_t pad = 0;
    if (centred) {
      // The blanks in front beyond those the text itself begins with.
      std::size_t own = 0;
      for (std::string_view piece : pieces) {
        std::size_t lead = piece.find_first_not_of(' ');
        own += lead == std::string_view::npos ? piece.size() : lead;
        if (lead != std::string_view::npos) break;
      }
      std::size_t blanks = BlanksAt(at_);
      pad = blanks >= own ? blanks - own : 0;
    }
    std::size_t room = 255 - pad;
    std::size_t at = at_ + pad;
    for (std::string_view piece : pieces) {
      piece = piece.substr(0, room);
      if (bytes_.substr(at, piece.size()) != piece) return Differs(shows, pieces);
      at += piece.size();
      room -= piece.size();
    }
    if (bytes_.substr(at, 2) != "\r\n") return Differs(shows, pieces);
    at_ = at + 2;
    return true;
  }

  bool Empty() { return Line("an empty line", {}, false); }

  Mismatch Result() const {
    Mismatch result = result_;
    result.end = at_;
    return result;
  }

 private:
  std::size_t BlanksAt(std::size_t at) const {
    std::size_t end = bytes_.find_first_not_of(' ', at);
    return (end == std::string_view::npos ? bytes_.size() : end) - at;
  }

  bool Differs(const char* shows, std::initializer_list<std::string_view> pieces) {
    result_.shows = shows;
    for (std::string_view piece : pieces) result_.expected.append(piece);
    std::string_view rest = bytes_.substr(at_);
    result_.got = std::string(rest.substr(0, rest.find("\r\n")));
    return false;
  }

  std::string_view bytes_;
  std::size_t at_;
  Mismatch result_;
};

std::string_view Plural(int count) { return count == 1 ? "" : "s"; }

// The heading, today's names and their count.
void MatchHeadingAndToday(BulletinMatcher& m, const RunInput& in, const Colours& c,
                          const ListModel& model) {
  std::string_view month = kMonthNames[in.clock.month - 1];
  std::string day = TwoDigits(in.clock.day);
  std::string year = std::to_string(in.clock.year);
  m.Line("the heading's rule", {c.accent, kRule});
  m.Line("the heading", {c.title, "Today's birthdays on ", c.accent, in.board_name});
  m.Line("the date line",
         {c.text, kWeekdayNames[in.clock.weekday], ", ", month, " ", day, ", ", year});
  m.Line("the heading's rule", {c.accent, kRule});
  m.Empty();
  if (model.today.empty()) {
    m.Line("no birthday today",
           {c.leader, "-", c.no_party, " no parties today ", c.frown, ":( ", c.leader, "-"});
  } else {
    for (const Listed& listed : model.today) {
      std::string_view dots = std::string_view(kDots).substr(0, 41 - listed.name.size());
      for (int copy = 0; copy < listed.count; ++copy) {
        m.Line("one of today's names, in the list's order",
               {c.title, listed.name, c.leader, dots, c.text, in.trailer});
      }
    }
    m.Empty();
    std::string count = std::to_string(model.today_count);
    m.Line("the count of today's names",
           {c.accent, count, c.text, " birthday", Plural(model.today_count), " today!"});
  }
  m.Empty();
}

// The month section: each day's heading and names, and their count.
void MatchMonth(BulletinMatcher& m, const RunInput& in, const Config& config, const Colours& c,
                const ListModel& model) {
  std::string_view month = kMonthNames[in.clock.month - 1];
  std::string_view left = config.whole_month ? " " : " left ";
  m.Line("the month section's rule", {c.accent, kRule});
  if (config.whole_month) {
    m.Line("the month heading",
           {c.accent, month, c.title, " birthdays for ", c.accent, in.board_name});
  } else {
    m.Line("the month heading", {c.title, "Remaining ", c.accent, month, c.title, " birthdays for ",
                                 c.accent, in.board_name});
  }
  m.Line("the month section's rule", {c.accent, kRule});
  if (model.month_count == 0) {
    m.Empty();
    m.Line("no birthday this month", {c.leader, "-", c.no_party, " no parties", left, "this month ",
                                      c.frown, ":( ", c.leader, "-"});
    m.Empty();
    return;
  }
  for (int day = 1; day <= 31; ++day) {
    const std::vector<Listed>& list = model.days[static_cast<std::size_t>(day)];
    if (list.empty()) continue;
    // The heading shows the day characters of the first name's birth text.
    std::string_view birth = list.front().birth_text;
    std::string_view digits = birth.size() > 3 ? birth.substr(3, 2) : std::string_view();
    if (!digits.empty() && digits[0] == '0') digits = digits.substr(1, 1);
    m.Empty();
    m.Line("a day heading", {c.leader, kDayFrame, " ", c.title, month, " ", digits, Ordinal(day),
                             c.leader, " ", kDayFrame});
    m.Empty();
    for (const Listed& listed : list) {
      for (int copy = 0; copy < listed.count; ++copy) {
        m.Line("one of the day's names, in the list's order", {c.text, listed.name});
      }
    }
  }
  m.Empty();
  std::string count = std::to_string(model.month_count);
  m.Line("the count of this month's names",
         {c.accent, count, c.text, " birthday", Plural(model.month_count), left, "this month!"});
  m.Empty();
}

// Matches the whole bulletin the model gives, from `at`.
Mismatch MatchBulletin(std::string_view bytes, std::size_t at, const RunInput& in,
                       const Config& config, const ListModel& model) {
  BulletinMatcher m(bytes, at);
  Colours c = ColoursFor(config.colour);
  if (config.colour) m.Line("the colour codes' first line", {"@CLS@@MOREON@"}, false);
  MatchHeadingAndToday(m, in, c, model);
  if (config.month_section) MatchMonth(m, in, config, c, model);
  m.Line("the footer's rule", {c.accent, kRule});
  m.Line("the footer", {c.text, "CANDLES v", kVersionText, " ", kCreditText});
  m.Line("the footer's rule", {c.accent, kRule});
  return m.Result();
}

// True when `bytes` are exactly the bulletin the model gives.
bool IsBulletin(std::string_view bytes, const RunInput& in, const Config& config,
                const ListModel& model) {
  Mismatch m = MatchBulletin(bytes, 0, in, config, model);
  return m.shows == nullptr && m.end == bytes.size();
}

// Requires the bulletin the model gives in `bytes` from `at`; returns where
// it ends.
std::size_t RequireBulletin(std::string_view bytes, std::size_t at, const RunInput& in,
                            const Config& config, const ListModel& model) {
  Mismatch m = MatchBulletin(bytes, at, in, config, model);
  if (m.shows != nullptr) Fail(m.shows, m.expected, m.got);
  return m.end;
}

// ---------------------------------------------------------------------------
// The run's outcome

enum class Ending {
  kWritten,
  kConfigMissing,
  kConfigInvalid,
  kNotCreated,
  kNotOpened,
  kReadProblem,
  kAborted,
  kHeapFull,
};

// What the run ends with when nothing disturbs it.
Ending PredictEnding(const RunInput& in, const Config& config, const Board& board,
                     const ListModel& model) {
  if (in.config_state != 0) return Ending::kConfigMissing;
  if (config.invalid_line != 0) return Ending::kConfigInvalid;
  if (!board.creatable) return Ending::kNotCreated;
  if (!board.user_file_present) return Ending::kNotOpened;
  // The keyboard is asked before each record, the one cut short included:
  // the scan looks at the console once a millisecond, and the host's clock
  // moves on a millisecond at each reading. A full name store ends the scan
  // at its record.
  int polls = model.whole_records + (in.cut_short.empty() ? 0 : 1);
  if (model.heap_full_at != 0) polls = model.heap_full_at;
  if (in.key && in.key_poll <= polls) return Ending::kAborted;
  if (model.heap_full_at != 0) return Ending::kHeapFull;
  if (!in.cut_short.empty()) return Ending::kReadProblem;
  return Ending::kWritten;
}

int ExitCodeOf(Ending ending) {
  if (ending == Ending::kWritten) return 0;
  if (ending == Ending::kHeapFull) return 203;
  return 1;
}

// The console's last line for `ending`, as far as it is known.
std::string ExpectedLastLine(Ending ending, const RunInput& in, const Config& config,
                             const Board& board) {
  switch (ending) {
    case Ending::kWritten:
      return ("Created bulletin file " + in.bulletin_path + ".").substr(0, 255);
    case Ending::kConfigMissing:
      return "Error:  configuration file " + board.config_shown + " does not exist!";
    case Ending::kConfigInvalid: {
      const char* names[3] = {"name/alias switch", "month toggle switch",
                              "month list toggle switch"};
      int line = config.invalid_line;
      std::string text = line <= in.config_lines ? in.switch_lines[line - 7] : std::string();
      return std::string("Error:  Invalid ") + names[line - 7] + " in config line " +
             std::to_string(line) + " (" + text + ").";
    }
    case Ending::kNotCreated:
      return ("Error:  bulletin " + in.bulletin_path + " could not be created.").substr(0, 255);
    case Ending::kNotOpened:
      return "Error:  " + board.main_dir_shown + "mwork\\users.dat could not be opened.";
    case Ending::kReadProblem:
      return "Error:  problem reading users.dat";  // at the counter's column
    case Ending::kAborted:
      return board.previous ? "Program aborted -- backup restored." : "Program aborted.";
    case Ending::kHeapFull:
      return "Runtime error 203 at 0001:0012.";
  }
  return "";
}

// The last line of the console: what follows the last line end but one.
std::string LastLine(const std::string& out) {
  std::string_view text(out);
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  std::size_t start = text.rfind("\r\n");
  return std::string(start == std::string_view::npos ? text : text.substr(start + 2));
}

// True when `line` ends with the runtime error report for `code`. The report
// follows a console line left unfinished, on the same line.
bool EndsWithRuntimeError(std::string_view line, int code) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code % 1000);
  if (line.size() < 31) return false;
  line = line.substr(line.size() - 31);
  if (!line.starts_with("Runtime error ") || line.substr(14, 3) != number ||
      line.substr(17, 4) != " at " || line[25] != ':' || line[30] != '.') {
    return false;
  }
  for (std::size_t i : {21, 22, 23, 24, 26, 27, 28, 29}) {
    if (std::string_view("0123456789ABCDEF").find(line[i]) == std::string_view::npos) return false;
  }
  return true;
}

// The faults the run met, as far as the checks care.
struct Faults {
  bool on_stdout = false;  // a write to standard output failed
  bool on_files = false;   // some other call failed
  // A lookup failed while the bulletin was prepared: the bulletin or the
  // backup may have been made under its name as configured beside an entry
  // of another letter case, and a previous bulletin taken for absent and
  // replaced.
  bool lookup = false;
  // A lookup, erase, rename or link failed while the whole new bulletin was
  // being put in place: the backup may hold the previous bulletin already,
  // in place of the older one, or an older one in another letter case may
  // stand beside it.
  bool swap = false;
  // The removal of the new bulletin's temporary file failed: it may be left.
  bool discard = false;
  int code = 0;  // the last fault's code
};

// The fault's moment, as it stood just before the call.
struct FaultMoment {
  bool preparing = false;  // the run was making the new bulletin's file
  bool finishing = false;  // the new bulletin was whole in its temporary file
};

Faults ClassifyFaults(const FaultInjectingHost& faulty, const FaultMoment& moment) {
  Faults f;
  for (const FiredFault& fired : faulty.FiredFaults()) {
    if (fired.code == kHostUnsupported) continue;  // the host has no second names, no fault
    f.code = fired.code;
    if (fired.call == HostCall::kWrite && fired.path == kStdoutPath) {
      f.on_stdout = true;
      continue;
    }
    f.on_files = true;
    bool lookup = fired.call == HostCall::kInspect || fired.call == HostCall::kListDirectory;
    bool moves = fired.call == HostCall::kErase || fired.call == HostCall::kRename ||
                 fired.call == HostCall::kReplace || fired.call == HostCall::kLink;
    if (lookup && moment.preparing) f.lookup = true;
    if ((lookup || moves) && moment.finishing) f.swap = true;
    if (fired.call == HostCall::kDiscard) f.discard = true;
  }
  return f;
}

// The exit code, the way the run ended and the console's last line.
void CheckEnd(const RunInput& in, const MemoryRun& run, const MemoryHost& host, const Faults& f,
              const Config& config, const Board& board, const ListModel& model,
              std::optional<Ending> predicted) {
  std::string last = LastLine(host.StandardOutputBytes());
  if (run.ended_by_host) {
    // Only a break or stop request ends the run through the host.
    Require(in.stop);
    if (in.request.kind == StopKind::kBreak) {
      Require(run.exit_code == 255 && run.signal_number == 0);
      if (!f.on_stdout && last.find("^C") == std::string::npos) {
        Fail("a break's last line", "...^C...", last);
      }
    } else {
      Require(run.signal_number == in.request.signal_number &&
              run.exit_code == 128 + run.signal_number);
    }
    return;
  }
  int code = run.exit_code;
  if (predicted) {
    if (code != ExitCodeOf(*predicted)) {
      Fail("the exit code the model predicts", std::to_string(ExitCodeOf(*predicted)),
           std::to_string(code));
    }
    std::string expected = ExpectedLastLine(*predicted, in, config, board);
    // The read problem stands at the counter's column, the runtime error
    // report after the unfinished progress line.
    bool at_end = *predicted == Ending::kReadProblem || *predicted == Ending::kHeapFull;
    bool matches = at_end ? last.ends_with(expected) : last == expected;
    if (!matches) Fail("the console's last line", expected, last);
    if (*predicted == Ending::kHeapFull && !in.output_terminal) {
      // The counter in the unfinished progress line names the record whose
      // names no longer fit.
      std::string counter = std::to_string(model.heap_full_at) + " ";
      if (last.compare(24, counter.size(), counter) != 0) {
        Fail("the record the name store fills at", counter, last);
      }
    }
    return;
  }
  if (code == 0) {
    std::string expected = ExpectedLastLine(Ending::kWritten, in, config, board);
    if (!f.on_stdout && last != expected) {
      Fail("the last line of a written bulletin", expected, last);
    }
  } else if (code == 1) {
    bool reported =
        last.find("Error:  ") != std::string::npos || last.starts_with("Program aborted");
    bool may_be_silent = f.on_stdout;
    if (!reported && !may_be_silent) {
      Fail("an error or abort line for exit code 1", "Error:  ...", last);
    }
  } else if (code == 203) {
    if (!f.on_stdout && !EndsWithRuntimeError(last, code)) {
      Fail("the runtime error report", "Runtime error 203 ...", last);
    }
  } else {
    // Any other code is the banner's failed write, reported with its code.
    Require(f.on_stdout && code == f.code);
    if (!EndsWithRuntimeError(last, code)) {
      Fail("the runtime error report", "Runtime error NNN at SSSS:OOOO.", last);
    }
  }
}

// The bulletin on standard output: after the progress line, before the
// closing report.
void CheckStandardOutputBulletin(const RunInput& in, const Config& config, const ListModel& model,
                                 const MemoryHost& host, const Faults& f) {
  const std::string& out = host.StandardOutputBytes();
  std::size_t progress = out.find("Processing user record:");
  Require(progress != std::string::npos);
  std::size_t start = out.find("\r\n", progress);
  Require(start != std::string::npos);
  std::size_t end = RequireBulletin(out, start + 2, in, config, model);
  std::string report = "\r\nCreated bulletin file .\r\n";
  std::string_view rest = std::string_view(out).substr(end);
  // A failed console write may cut the report short.
  if (f.on_stdout ? !report.starts_with(rest) : rest != report) {
    Fail("the closing report", report, rest);
  }
}

// The files after the run against the board before it.
void CheckFiles(const MemoryRun& run, const RunInput& in, const Config& config,
                const ListModel& model, const MemoryHost& host, const Board& board,
                const Faults& f) {
  if (board.user_file_present) {
    const std::string* users = host.FileBytes(board.user_file);
    if (users == nullptr || !IsUserFile(*users, in)) {
      Fail("the user file is left as it was", "", board.user_file);
    }
  }
  // A lookup that failed may have taken the previous bulletin for absent,
  // and written the new one over it.
  const std::string overwritten = f.lookup ? board.bulletin_target : std::string();
  for (const auto& [path, bytes] : board.files) {
    if (path == board.bulletin_file || path == board.older || path == board.backup ||
        path == overwritten) {
      continue;
    }
    const std::string* now = host.FileBytes(path);
    if (now == nullptr || *now != bytes) {
      Fail("a file the run has no business with is left as it was", bytes, path);
    }
  }
  // A failed lookup may also have spelled the bulletin's or backup's name in
  // another letter case, which DOS takes for the same name.
  auto same_name = [&f](const std::string& path, const std::string& name) {
    return !name.empty() && (path == name || (f.lookup && SameIgnoringCase(path, name)));
  };
  for (const std::string& path : host.FilePaths()) {
    bool known = board.files.count(path) != 0 || path == board.user_file ||
                 same_name(path, board.bulletin_file) || same_name(path, board.backup) ||
                 same_name(path, overwritten) ||
                 (f.lookup && same_name(path, board.backup_target)) ||
                 (f.discard && path == NewBulletinPath(board));
    if (!known) Fail("no file but the bulletin and its backup is made", "", path);
  }
  if (board.bulletin_file.empty()) return;

  // The file at `path` now; after a failed lookup, under any letter case.
  auto now = [&host, &f](const std::string& path) -> const std::string* {
    if (path.empty()) return nullptr;
    if (const std::string* bytes = host.FileBytes(path)) return bytes;
    if (!f.lookup) return nullptr;
    for (const std::string& other : host.FilePaths()) {
      if (SameIgnoringCase(other, path)) return host.FileBytes(other);
    }
    return nullptr;
  };
  const std::string* bulletin_now = now(board.bulletin_file);
  const std::string* backup_now = now(board.backup);
  const std::string* older_now = now(board.older);
  bool written = run.exit_code == 0 && !run.ended_by_host;
  // A stop that comes after the bulletin was closed whole keeps it.
  if (run.ended_by_host && bulletin_now != nullptr &&
      IsBulletin(*bulletin_now, in, config, model)) {
    written = true;
  }
  if (written) {
    // The new bulletin, whole; the previous one as the backup.
    if (bulletin_now == nullptr) {
      Fail("a written bulletin is on the board", "", board.bulletin_file);
    }
    if (RequireBulletin(*bulletin_now, 0, in, config, model) != bulletin_now->size()) {
      Fail("the bulletin ends after its footer", "", *bulletin_now);
    }
    if (board.previous && !f.lookup) {
      // An older backup in another letter case that could not be erased
      // takes the backup in place.
      if (f.swap && backup_now == nullptr) backup_now = older_now;
      if (backup_now == nullptr || *backup_now != board.previous_bytes) {
        Fail("the previous bulletin is the backup", board.previous_bytes,
             backup_now ? *backup_now : "(none)");
      }
      if (board.older != board.backup && older_now != nullptr && !f.swap) {
        Fail("the older backup is erased", "", board.older);
      }
    }
    return;
  }
  if (f.lookup) return;
  if (!board.previous) {
    // There was nothing to keep: nothing is left.
    if (bulletin_now != nullptr) {
      Fail("no bulletin is left after a failure without a previous one", "", *bulletin_now);
    }
    return;
  }
  // A failure or stop: the previous bulletin stays under its name and the
  // older backup as it was, and no backup is made.
  if (bulletin_now == nullptr || *bulletin_now != board.previous_bytes) {
    Fail("the previous bulletin stays under its name after a failure", board.previous_bytes,
         bulletin_now == nullptr ? "(no file)" : *bulletin_now);
  }
  const std::string older_bytes = board.older.empty() ? std::string() : board.files.at(board.older);
  if (f.swap) {
    // The backup may have been made before the swap's last step failed.
    bool backup_kept = backup_now == nullptr || *backup_now == board.previous_bytes ||
                       (board.backup == board.older && *backup_now == older_bytes);
    if (!backup_kept) Fail("the backup after a failed swap", board.previous_bytes, *backup_now);
    if (older_now != nullptr && *older_now != older_bytes && *older_now != board.previous_bytes) {
      Fail("the older backup after a failed swap", older_bytes, *older_now);
    }
    return;
  }
  if (!board.older.empty() && (older_now == nullptr || *older_now != older_bytes)) {
    Fail("the older backup stays as it was after a failure", older_bytes,
         older_now == nullptr ? "(no file)" : *older_now);
  }
  if (board.backup != board.older && backup_now != nullptr) {
    Fail("no backup is made after a failure", "", board.backup);
  }
}

// ---------------------------------------------------------------------------
// One run

// Sets up the run's disturbances on the host and on the faulty host over
// it. `moment` is filled in just before the fault's call.
void Disturb(const RunInput& in, const Config& config, const ListModel& model, MemoryHost& host,
             FaultInjectingHost& faulty, const Board& board, FaultMoment& moment) {
  host.SetOutputIsTerminal(in.output_terminal);
  host.SetKeyboardIsTerminal(in.keyboard_terminal);
  faulty.SetMaxReadBytes(in.max_read);
  faulty.SetMaxWriteBytes(in.max_write);
  if (in.key) host.SetStandardInput(std::string(1, in.key_byte), in.key_poll);
  if (in.stop) faulty.RequestStopAt(in.request_at, in.request);
  if (in.fault) {
    std::string path;
    switch (in.fault_target) {
      case FaultTarget::kAny:
        break;
      case FaultTarget::kStdout:
        path = kStdoutPath;
        break;
      case FaultTarget::kConfig:
        path = board.config_path;
        break;
      case FaultTarget::kUserFile:
        path = board.user_file;
        break;
      case FaultTarget::kBulletin:
        path = board.bulletin_target;
        break;
      case FaultTarget::kBackup:
        path = board.backup;
        break;
      case FaultTarget::kNewBulletin:
        path = NewBulletinPath(board);
        break;
    }
    // An empty path would let every call count: a fault aimed at a file the
    // board does not have goes nowhere.
    if (!path.empty() || in.fault_target == FaultTarget::kAny) {
      faulty.FailCall(in.fault_call, in.fault_nth, in.fault_code, path);
      faulty.BeforeCall(
          in.fault_call, in.fault_nth,
          [&in, &config, &model, &board, &moment, &host](FaultInjectingHost&) {
            // The bulletin is prepared after the free-memory line and before
            // the scan's first line.
            const std::string& out = host.StandardOutputBytes();
            moment.preparing = out.find("\r\nAllocated memory:") != std::string::npos &&
                               out.find("Press any key to abort.") == std::string::npos;
            const std::string* written = host.FileBytes(NewBulletinPath(board));
            moment.finishing = written != nullptr && IsBulletin(*written, in, config, model);
          },
          path);
    }
  }
  // A host without second names for a file: the previous bulletin is moved
  // to the backup's name.
  if (in.no_second_names) {
    for (int nth = 1; nth <= 8; ++nth) faulty.FailCall(HostCall::kLink, nth, kHostUnsupported);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Edition& edition = kFuzzEdition;
  RunInput in = ReadInput(data, size, edition.layout);
  Config config = ModelConfig(in);
  ListModel model = ModelLists(in, config, edition.layout);

  MemoryHost host;
  FaultInjectingHost faulty(host);
  g_host = &host;
  g_faulty = &faulty;
  host.SetClock(in.clock);
  Board board = BuildBoard(in, host);
  PlaceBulletinFiles(in, host, board);
  FaultMoment moment;
  Disturb(in, config, model, host, faulty, board, moment);

  const char* argument = kConfigArguments[in.config_argument];
  const char* argv[] = {edition.program_name, argument, nullptr};
  int argc = argument == nullptr ? 1 : 2;
  MemoryRun run =
      RunOnMemoryHost(host, [&] { return RunProgram(edition, faulty, argc, argv); });
  Faults faults = ClassifyFaults(faulty, moment);

  // Without a fault or a request, and with a key only where it is asked for
  // before every record, the model knows how the run ends.
  std::optional<Ending> predicted;
  if (!in.fault && !in.stop && !(in.key && in.keyboard_terminal)) {
    predicted = PredictEnding(in, config, board, model);
  }
  CheckEnd(in, run, host, faults, config, board, model, predicted);

  if (board.stdout_bulletin && run.exit_code == 0 && !run.ended_by_host) {
    CheckStandardOutputBulletin(in, config, model, host, faults);
  }
  CheckFiles(run, in, config, model, host, board, faults);
  g_host = nullptr;
  g_faulty = nullptr;
  return 0;
}
