/*
 * Predicts what one fuzzed run should do, so that the outcome can be checked against a second,
 * independent calculation. The switch lines become flags first; those flags and the clock then
 * decide which records are listed for today and for the month, and how much of the name store they
 * use. The predicted ending draws on both results and on the state of the board, and the exit code
 * and last console line follow from that ending. Nothing is kept between calls, but the listed
 * names are views into the input, which must outlive them.
 */
#include "run_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dos/heap_budget.h"
#include "lists/name_list.h"

namespace run_fuzz {
namespace {

// Without a NUL, find gives npos and the field keeps its full width.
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
  // One digit may follow the blank or plus: " 7" gives 7, while " x" gives -1 from the lambda,
  // which max turns into 0.
  if (day[0] == ' ' || day[0] == '+') return std::max(digit(day[1], false), 0);
  if (day[0] == '$') return std::max(digit(day[1], true), 0);
  return 0;
}

// Sorted by bytes; equal names in the reverse of file order.
void SortListed(std::vector<Listed>& list) {
  // The index decides between equal names, so the result does not depend on std::sort, which is
  // not stable.
  std::sort(list.begin(), list.end(), [](const Listed& a, const Listed& b) {
    int order = a.name.compare(b.name);  // char_traits<char> compares as unsigned bytes
    return order != 0 ? order < 0 : a.index > b.index;
  });
}

}  // namespace

ConfigModel ModelConfig(const RunInput& in) {
  ConfigModel config;
  config.colour = !in.colour_line.empty() && (in.colour_line[0] == 'Y' || in.colour_line[0] == 'y');
  bool values[3] = {};
  for (int line = 0; line < 3; ++line) {
    std::string text = line + 6 < in.config_lines ? in.switch_lines[line] : std::string();
    char first = text.empty() ? '\0' : text[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 0x20);
    if (first != kSwitchLetters[line].on && first != kSwitchLetters[line].off) {
      // Stopping here keeps the first bad line's number; the switches from that line on stay
      // false.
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

ListModel ModelLists(const RunInput& in, const ConfigModel& config,
                     const UserRecordLayout& layout) {
  ListModel model;
  // Each block is rounded up to a multiple of 8 bytes, so one of 41 bytes would use 48; a
  // remainder too small for a block holds no name.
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
    // Low byte first. The cast to 16 bits restores the sign: FF FF is level -1, not 65535.
    auto level =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(record[layout.level.offset]) |
                                  static_cast<std::uint8_t>(record[layout.level.offset + 1]) << 8);
    bool same_month = date.substr(0, 2) == month;
    bool today = same_month && date[2] == '/' && date.substr(3, 2) == day && level >= in.min_level;
    std::string_view day_chars = date.substr(3, 2);
    int day_number = DayNumber(day_chars);
    // The day is compared with today as text, not as a number: " 7" sorts before "05", so it is
    // listed only when the whole month is. The range test also keeps the index into the 32 day
    // lists valid, since two digits can give up to 99.
    bool this_month = same_month && (config.whole_month || day_chars > day) && day_number >= 1 &&
                      day_number <= 31;
    // The copies' names go to the lists together; the name store is full at
    // the first copy whose names no longer fit.
    std::size_t per_copy = (today ? 1 : 0) + (this_month ? 1 : 0);
    auto copies = static_cast<std::size_t>(repeated.repeat);
    // While heap_full_at is 0 every earlier name fitted, so capacity - nodes cannot wrap. With
    // capacity 100, 95 nodes used, 2 names per copy, 3 copies and 40 records before, two copies
    // fit and the third fails: 40 + 2 + 1 = record 43.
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
    // Advances by the copies, so index stays the number of records before the next group.
    index += repeated.repeat;
  }
  model.whole_records = index;
  SortListed(model.today);
  for (std::vector<Listed>& list : model.days) SortListed(list);
  return model;
}

// Reads the bytes twice, in steps of each edition's record size. One plausible date in our own
// layout settles the matter at once; only then is the other layout counted. A partial record at
// the end is ignored in both passes.
bool RefusedAsOtherEdition(std::string_view file, const UserRecordLayout& ours) {
  const UserRecordLayout& other = ours.record_size_bytes == 256 ? kLayout10 : kLayout5xx;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 0; at + ours.record_size_bytes <= file.size();
       at += ours.record_size_bytes) {
    std::string_view date = file.substr(at + ours.birth_date.offset, 3);
    if (is_digit(date[0]) && (date[1] == '/' || date[2] == '/')) return false;
  }
  long in_use = 0;
  long born = 0;
  long in_use_early = 0;  // in the first 64 KiB
  long born_early = 0;
  for (std::size_t at = 0; at + other.record_size_bytes <= file.size();
       at += other.record_size_bytes) {
    std::string_view record = file.substr(at, other.record_size_bytes);
    // Blank records are left out of the total, so unused slots do not dilute the share of dated
    // ones.
    if (record.find_first_not_of('\0') == std::string_view::npos) continue;
    bool early = at + other.record_size_bytes <= 64 * 1024;
    ++in_use;
    if (early) ++in_use_early;
    std::string_view date = record.substr(other.birth_date.offset, 8);
    bool shaped = true;
    for (std::size_t i = 0; i < 8; ++i) {
      shaped = shaped && (i == 2 || i == 5 ? date[i] == '/' : is_digit(date[i]));
    }
    if (!shaped) continue;
    int month = (date[0] - '0') * 10 + date[1] - '0';
    int day = (date[3] - '0') * 10 + date[4] - '0';
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
      ++born;
      if (early) ++born_early;
    }
  }
  // Doubling avoids a rounded division, and exactly half is not enough: 5 of 10 gives 10 > 10. A
  // file with no records in use, or none early on, gives 0 > 0 and is not refused.
  return 2 * born_early > in_use_early && 2 * born > in_use;
}

// The tests stand in the order in which a run would meet the obstacles, so the first that applies
// wins.
Ending PredictEnding(const RunInput& in, const ConfigModel& config, const Board& board,
                     const ListModel& lists) {
  if (in.config_state != 0) return Ending::kConfigMissing;
  if (config.invalid_line != 0) return Ending::kConfigInvalid;
  if (!board.creatable) return Ending::kNotCreated;
  if (!board.held.empty()) return Ending::kHeld;
  if (!board.user_file_present) return Ending::kNotOpened;
  if (!board.other_edition_error.empty()) return Ending::kOtherEdition;
  // The keyboard is asked before each record, the one cut short included:
  // the scan looks at the console once a millisecond, and the host's clock
  // moves on a millisecond at each reading. A full name store ends the scan
  // at its record.
  int polls = lists.whole_records + (in.cut_short.empty() ? 0 : 1);
  // With 10 whole records and one cut short there are 11 polls, but a store that fills at record 4
  // leaves only 4. A key seen at that fourth poll still aborts, because the key is tested before
  // the full store.
  if (lists.heap_full_at != 0) polls = lists.heap_full_at;
  if (in.key && in.key_poll <= polls) return Ending::kAborted;
  if (lists.heap_full_at != 0) return Ending::kHeapFull;
  if (!in.cut_short.empty()) return Ending::kReadProblem;
  return Ending::kWritten;
}

int ExitCodeOf(Ending ending) {
  if (ending == Ending::kWritten) return 0;
  if (ending == Ending::kHeapFull) return 203;
  return 1;
}

std::string ExpectedLastLine(Ending ending, const RunInput& in, const ConfigModel& config,
                             const Board& board) {
  switch (ending) {
    case Ending::kWritten:
      // The fixed text takes 23 characters, so a path of 232 just fits in 255 and a longer one
      // loses the final full stop first.
      return ("Created bulletin file " + in.bulletin_path + ".").substr(0, 255);
    case Ending::kConfigMissing:
      return "Error:  configuration file " + board.config_shown + " does not exist!";
    case Ending::kConfigInvalid: {
      // Indexed by invalid_line - 7, so this ending needs a configuration whose invalid_line is 7
      // to 9.
      const char* names[3] = {"name/alias switch", "month toggle switch",
                              "month list toggle switch"};
      int line = config.invalid_line;
      // A switch line that the configuration lacks is shown as empty brackets.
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
    case Ending::kOtherEdition:
      return board.other_edition_error;
    case Ending::kHeld:
      return ("Error:  bulletin " + in.bulletin_path + " is being written by another run.")
          .substr(0, 255);
  }
  return "";
}

}  // namespace run_fuzz
