// The board check (candles5 --check, candles10 --check) in the process, on
// the in-memory host, on any configuration and any user file. The check
// must not crash, must end with exit code 0 or 1 through its return (not
// through the host), must leave every file, folder and attribute as it was
// with no file left open, must write nothing on standard error, and must
// report in its own terms: one line a line (no control character), each
// "problem: " line one of the problems it documents (CheckProblemForms,
// with any text where a form says <...>), and a last line "ok" with exit
// code 0 and no problem, or the number of problem lines with exit code 1.
//
// Input layout (a byte past the end of the input reads as 0):
//   0      bit 0 the edition (candles5, candles10); bits 1-2 the parameter
//          after --check (none, "candles.cfg", "sub\board.cfg", "my board.cfg",
//          which a run reads as "my"); bits 3-4 the configuration (present,
//          missing, read-only, a folder); bit 5 its name in capitals on disk;
//          bit 6 a previous bulletin BDAY.TXT; bit 7 that one read-only
//   1      bits 0-2 the user file bbs/mwork/users.dat (0-3 present, 4 missing,
//          5 a folder, 6 no mwork folder, 7 read-only); bit 3 BDAY.TXT is a
//          folder; bit 4 the folder "sub" is read-only; bit 5 "bbs" spelled
//          "BBS" on disk; bit 6 a fault, the three bytes after byte 8; bit 7
//          the user file cut to half its whole records once the check has
//          taken its length, before the first read after that
//   2-5    today: month, day, year (1980 + value % 120), weekday
//   6-7    the configuration's length (low byte first, % 4096)
//   8      the user file's bytes repeated: below 0xF0 once, 0xF0 to 0xFE 2 to
//          16 times, 0xFF 1200 times (a record born today and listed for
//          the whole month takes two of the name store's 2,285 names); never
//          past 1.3 MB
//   9-11   with byte 1's bit 6 only: the fault's kind of call (value % 17, in
//          HostCall's order), the call it comes at (1 to 200, then in steps
//          of 60) and its code (value % 5: 101, 100, kHostInterrupted, 5,
//          kHostHeld; on a call that never meets a held file 101 for it)
//   then   the configuration's bytes, then the user file's bytes
//
// Under a fault the check still ends through its return with 0 or 1, leaves
// the board as it was with no file open, and reports in its own terms; a
// failed write to standard output may cut the report short. A user file
// cut while the check reads it is a problem (exit code 1), and the check
// leaves it as the cut left it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program_end.h"
#include "require.h"
#include "driver/board_check.h"
#include "driver/program.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "driver/edition.h"

namespace {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::string Bytes(std::size_t count) {
    std::size_t take = at_ < size_ ? std::min(count, size_ - at_) : 0;
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return bytes;
  }

  std::string Rest() { return Bytes(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr const char* kParameters[4] = {nullptr, "candles.cfg", "sub\\board.cfg", "my board.cfg"};
// Where each parameter's configuration lies on the board.
constexpr const char* kConfigPaths[4] = {"candles.cfg", "candles.cfg", "sub/board.cfg", "my"};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return text;
}

// The fault the input puts on the check's host calls.
struct CheckFault {
  bool on = false;
  HostCall call = HostCall::kOpen;
  int nth = 1;
  int code = 0;
};

constexpr int kFaultCodes[5] = {101, 100, kHostInterrupted, 5, kHostHeld};

// Puts the board the input describes on the host; returns the parameter.
// `user_file`: its path; `cut`: the input cuts it during the check.
const char* BuildBoard(InputReader& r, MemoryHost& host, const Edition*& edition,
                       CheckFault& fault, std::string& user_file, bool& cut) {
  std::uint8_t config = r.Byte();
  std::uint8_t files = r.Byte();
  ClockReading clock;
  clock.month = r.Byte() % 12 + 1;
  clock.day = r.Byte() % 31 + 1;
  clock.year = 1980 + r.Byte() % 120;
  clock.weekday = r.Byte() % 7;
  host.SetClock(clock);
  std::size_t config_length = r.Byte();
  config_length = (config_length | static_cast<std::size_t>(r.Byte()) << 8) % 4096;
  std::uint8_t repeat = r.Byte();
  if (files & 64) {
    fault.on = true;
    fault.call = static_cast<HostCall>(r.Byte() % kHostCallKinds);
    std::uint8_t nth = r.Byte();
    fault.nth = nth < 200 ? 1 + nth : 201 + (nth - 200) * 60;
    // Only an open, the removal of a stale file and a link meet a held file.
    int code = r.Byte() % 5;
    bool may_be_held = fault.call == HostCall::kOpen || fault.call == HostCall::kRemoveStale ||
                       fault.call == HostCall::kLink;
    fault.code = kFaultCodes[code == 4 && !may_be_held ? 0 : code];
  }

  edition = (config & 1) ? &kEdition10 : &kEdition5xx;
  int parameter = (config >> 1) & 3;
  std::string config_path = kConfigPaths[parameter];
  if (config & 32) config_path = Upper(config_path);
  std::string config_bytes = r.Bytes(config_length);
  switch ((config >> 3) & 3) {
    case 0:
      host.WriteFile(config_path, config_bytes);
      break;
    case 1:
      break;
    case 2:
      host.WriteFile(config_path, config_bytes);
      host.SetReadOnly(config_path, true);
      break;
    default:
      host.MakeDirectory(config_path);
      break;
  }
  if (config & 64) {
    host.WriteFile("BDAY.TXT", "last night's bulletin\r\n");
    host.SetReadOnly("BDAY.TXT", config & 128);
  } else if (files & 8) {
    host.MakeDirectory("BDAY.TXT");
  }
  host.MakeDirectory("sub");
  host.SetReadOnly("sub", files & 16);

  std::string main_dir = (files & 32) ? "BBS" : "bbs";
  std::string users = r.Rest();
  if (repeat >= 0xF0 && !users.empty()) {
    constexpr std::size_t kMostBytes = 1'300'000;
    std::size_t copies = repeat == 0xFF ? 1200 : 2 + (repeat - 0xF0);
    copies = std::min(copies, std::max<std::size_t>(1, kMostBytes / users.size()));
    std::string once = users;
    users.reserve(once.size() * copies);
    for (std::size_t i = 1; i < copies; ++i) users += once;
  }
  user_file = main_dir + "/mwork/users.dat";
  cut = (files & 128) != 0;
  switch (files & 7) {
    case 4:
      host.MakeDirectory(main_dir + "/mwork");
      break;
    case 5:
      host.MakeDirectory(user_file);
      break;
    case 6:
      host.MakeDirectory(main_dir);
      break;
    default:
      host.WriteFile(user_file, std::move(users));
      host.SetReadOnly(user_file, (files & 7) == 7);
      break;
  }
  return kParameters[parameter];
}

// What the tree holds, to show that the check changed nothing: each entry's
// kind, attribute, size and a digest of its bytes, which spares copying a
// user file of a megabyte for every input.
struct EntryState {
  bool directory;
  bool read_only;
  std::size_t size;
  std::uint64_t digest;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

std::map<std::string, EntryState> TreeState(const MemoryHost& host) {
  std::map<std::string, EntryState> state;
  for (const auto& [path, entry] : host.Entries()) {
    std::uint64_t digest = 14695981039346656037u;  // FNV-1a
    for (char c : entry.bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
    state[path] = EntryState{entry.directory, entry.read_only, entry.bytes.size(), digest};
  }
  return state;
}

// True when `line` is `form` with any text (an empty one too) for each
// <...> of the form.
bool Matches(std::string_view line, std::string_view form) {
  std::size_t open = form.find('<');
  if (open == std::string_view::npos) return line == form;
  std::size_t close = form.find('>', open);
  Require(close != std::string_view::npos);
  if (line.substr(0, open) != form.substr(0, open)) return false;
  std::string_view rest_form = form.substr(close + 1);
  for (std::size_t at = open; at <= line.size(); ++at) {
    if (Matches(line.substr(at), rest_form)) return true;
  }
  return false;
}

bool IsDocumentedProblem(std::string_view problem) {
  for (std::string_view form : CheckProblemForms()) {
    if (Matches(problem, form)) return true;
  }
  return false;
}

// `cut_short`: a write to standard output failed, and the report may end
// anywhere; what it shows must still be in its terms.
void CheckReport(const std::string& out, int exit_code, bool cut_short) {
  if (cut_short && (out.empty() || out.back() != '\n')) return;
  Require(!out.empty() && out.back() == '\n');
  std::vector<std::string_view> lines;
  std::string_view rest = out;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  int problems = 0;
  for (std::string_view line : lines) {
    for (char c : line) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    constexpr std::string_view kProblem = "problem: ";
    if (line.starts_with(kProblem)) {
      ++problems;
      if (!IsDocumentedProblem(line.substr(kProblem.size()))) {
        std::fprintf(stderr, "an undocumented problem: %.*s\n", static_cast<int>(line.size()),
                     line.data());
        std::abort();
      }
    }
  }
  std::string last(lines.back());
  if (cut_short) return;
  if (problems == 0) {
    Require(last == "ok");
    Require(exit_code == 0);
  } else {
    Require(last == std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
    Require(exit_code == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader r(data, size);
  MemoryHost host;
  const Edition* edition = nullptr;
  CheckFault fault;
  std::string user_file;
  bool cut = false;
  const char* parameter = BuildBoard(r, host, edition, fault, user_file, cut);
  std::map<std::string, EntryState> before = TreeState(host);

  FaultInjectingHost faulty(host);
  if (fault.on) faulty.FailCall(fault.call, fault.nth, fault.code);
  // The check takes the user file's length once, before it reads the
  // records; the file loses half of them before the next read.
  bool cut_done = false;
  const std::size_t record_bytes = edition->layout.record_size_bytes;
  auto cut_user_file = [&](FaultInjectingHost&) {
    const MemoryHost::Entry& entry = host.Entries().at(user_file);
    if (entry.bytes.size() < record_bytes) return;
    std::string kept = entry.bytes.substr(0, entry.bytes.size() / record_bytes / 2 * record_bytes);
    host.WriteFile(user_file, kept);
    std::map<std::string, EntryState> now = TreeState(host);
    before[user_file] = now.at(user_file);
    cut_done = true;
  };
  if (cut && host.Entries().count(user_file) != 0 && !host.Entries().at(user_file).directory) {
    faulty.BeforeCall(
        HostCall::kLength, 1,
        [&](FaultInjectingHost& calls) {
          calls.BeforeCall(HostCall::kRead, 1, cut_user_file, user_file);
        },
        user_file);
  }
  const char* argv[] = {edition->program_name, "--check", parameter, nullptr};
  int argc = parameter == nullptr ? 2 : 3;
  MemoryRun run = RunOnMemoryHost(
      host, [&] { return EndedAs(faulty, RunProgram(*edition, faulty, argc, argv)); });
  bool output_cut = false;
  for (const FiredFault& fired : faulty.FiredFaults()) {
    output_cut = output_cut || fired.call == HostCall::kWrite;
  }

  Require(!run.ended_by_host);
  Require(run.exit_code == 0 || run.exit_code == 1);
  if (cut_done && !fault.on) Require(run.exit_code == 1);
  Require(TreeState(host) == before);
  Require(host.OpenHandles() == 0);
  Require(host.StandardErrorBytes().empty());
  CheckReport(host.StandardOutputBytes(), run.exit_code, output_cut);
  return 0;
}
