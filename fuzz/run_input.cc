#include "run_input.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace run_fuzz {
namespace {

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

constexpr int kMaxRecords = 4000;
constexpr std::uint8_t kManyCopies = 0xA5;  // after 0xFF: a record repeated many times

// The characters of a bulletin name made of the input: letters of the
// board's names in both cases, so that they meet its files, and no
// backslash, so that the name stays in its directory.
constexpr char kNameAlphabet[] = "ABDTXYabdtxy._ 1";

constexpr const char* kFixedNames[5] = {"BDAY.TXT", "bday.txt", "B", "BD", "BDAY.BAK"};
constexpr const char* kDirectoryPrefixes[5] = {"", "sub\\", "SUB\\", "nodir\\", ".\\"};
constexpr const char* kColourLines[6] = {"Y", "y", "Yes", "N", "", "x"};
constexpr int kSignals[3] = {1, 3, 15};
constexpr int kFaultCodes[4] = {101, 100, kHostInterrupted, 5};

// True when the host answers `call` with kHostHeld for a file another run
// or program holds: the opening of a new file, the removal of a stale one,
// a second name.
bool MayBeHeld(HostCall call) {
  return call == HostCall::kOpen || call == HostCall::kRemoveStale || call == HostCall::kLink;
}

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

// The two day characters of a birth date: two digits (00 to 32), a blank,
// '+' or '$' before one digit, or two bytes of the input.
std::string ReadBirthDayChars(InputReader& r) {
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

// The birth date field's bytes for the record's `form` (see the layout).
std::string ReadBirthDate(InputReader& r, std::uint8_t form, const ClockReading& clock,
                          std::size_t width) {
  const char separators[4] = {'/', '/', '-', '\0'};
  char separator = separators[(form >> 3) % 4];
  std::string month = TwoDigits(clock.month);
  switch (form % 4) {
    case 0:
      return month + "/" + TwoDigits(clock.day) + "/" + TwoDigits(r.Byte() % 100);
    case 1:
      return month + separator + ReadBirthDayChars(r) + "/" + TwoDigits(r.Byte() % 100);
    case 2:
      month = TwoDigits(r.Byte() % 13);
      return month + separator + ReadBirthDayChars(r) + "/" + TwoDigits(r.Byte() % 100);
    default:
      return r.Bytes(width);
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
  PutField(record, layout.birth_date, ReadBirthDate(r, form, clock, layout.birth_date.width));
  std::uint16_t level = r.Word();
  record[layout.level.offset] = static_cast<char>(level & 0xFF);
  record[layout.level.offset + 1] = static_cast<char>(level >> 8);
  repeated.bytes = record;
  return repeated;
}

// Bytes 0 to 5 beyond the fields of `in` they set: the bulletin's directory
// and the record cut short at the user file's end.
struct BoardBytes {
  int directory = 0;
  bool cut_short = false;
  std::uint8_t cut_short_length = 0;
};

BoardBytes ReadBoard(InputReader& r, RunInput& in) {
  std::uint8_t path = r.Byte();
  std::uint8_t files = r.Byte();
  std::uint8_t config = r.Byte();
  std::uint8_t config_lines = r.Byte();
  std::uint8_t main_dir = r.Byte();
  std::uint8_t cut_short = r.Byte();
  in.name_form = path & 7;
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
  return {(path >> 3) % 5, (main_dir & 128) != 0, cut_short};
}

// Bytes 6 to 16: lines 3 and 6 to 9 of the configuration and today.
void ReadSettingsAndToday(InputReader& r, RunInput& in) {
  in.colour_line = kColourLines[r.Byte() % 6];
  for (int line = 0; line < 3; ++line) in.switch_lines[line] = SwitchLine(line, r.Byte());
  std::uint16_t level_bits = r.Word();
  ChooseLevel(in, level_bits, r.Byte());
  in.clock.month = r.Byte() % 12 + 1;
  in.clock.day = r.Byte() % 31 + 1;
  in.clock.year = 1980 + r.Byte() % 120;
  in.clock.weekday = r.Byte() % 7;
}

// Bytes 17 to 27 beyond the fields of `in` they set: the short reads and
// writes, whose sizes depend on the user file's.
struct ShortTransfers {
  bool reads = false, writes = false;
  std::uint8_t max_read = 0, max_write = 0;
};

ShortTransfers ReadDisturbances(InputReader& r, RunInput& in) {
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
  std::uint8_t code = r.Byte();
  in.fault_code = (code & 64) && MayBeHeld(in.fault_call) ? kHostHeld : kFaultCodes[code % 4];
  in.command = static_cast<CommandForm>((code >> 2) & 7);
  in.held_by_another_run = code & 32;
  in.shrink_during_scan = code & 128;
  in.fault_target = static_cast<FaultTarget>(r.Byte() % 7);
  ShortTransfers transfers;
  transfers.reads = disturb & 64;
  transfers.writes = disturb & 128;
  transfers.max_read = r.Byte();
  transfers.max_write = r.Byte();
  return transfers;
}

// The board name, the trailer and line 1, the bulletin's path in `directory`.
void ReadTexts(InputReader& r, RunInput& in, int directory) {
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
}

// The records to the input's end; returns how many the file holds.
int ReadRecords(InputReader& r, RunInput& in, const UserRecordLayout& layout) {
  int total = 0;
  while (!r.AtEnd() && total < kMaxRecords) {
    RepeatedRecord repeated = ReadRecord(r, layout, in.clock);
    repeated.repeat = std::min(repeated.repeat, kMaxRecords - total);
    total += repeated.repeat;
    in.records.push_back(std::move(repeated));
  }
  return total;
}

}  // namespace

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

RunInput ReadRunInput(const std::uint8_t* data, std::size_t size, const UserRecordLayout& layout) {
  InputReader r(data, size);
  RunInput in;
  BoardBytes board = ReadBoard(r, in);
  ReadSettingsAndToday(r, in);
  ShortTransfers transfers = ReadDisturbances(r, in);
  ReadTexts(r, in, board.directory);
  int total = ReadRecords(r, in, layout);
  if (board.cut_short) {
    in.cut_short = std::string(1 + board.cut_short_length % (layout.record_size_bytes - 1), 'x');
  }

  // Short reads and writes, no shorter than keeps a run to a few thousand
  // calls.
  std::size_t user_bytes = static_cast<std::size_t>(total) * layout.record_size_bytes;
  if (transfers.reads) {
    in.max_read = std::max<std::size_t>(1 + transfers.max_read * 61u, user_bytes / 2000 + 1);
  }
  if (transfers.writes) {
    in.max_write = total > 100 ? 128u + transfers.max_write : 1u + transfers.max_write;
  }
  return in;
}

}  // namespace run_fuzz
