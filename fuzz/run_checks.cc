#include "run_checks.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board_names.h"
#include "expected_bulletin.h"
#include "require.h"

namespace run_fuzz {
namespace {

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

// Reports a failed check, `what` it holds, with the run's console output,
// files and fired faults, and aborts.
[[noreturn]] void ReportMismatch(const CheckedRun& checked, const char* what,
                                 std::string_view expected, std::string_view got) {
  std::fprintf(stderr, "run fuzzer: %s\n  expected: \"", what);
  PrintBytes(expected);
  std::fprintf(stderr, "\"\n  got:      \"");
  PrintBytes(got);
  std::fprintf(stderr, "\"\n");
  std::fprintf(stderr, "  console:\n    ");
  PrintBytes(checked.host.StandardOutputBytes());
  std::fprintf(stderr, "\n  files after the run:\n");
  for (const auto& [path, bytes] : checked.host.Files()) {
    std::fprintf(stderr, "    %s (%zu bytes): ", path.c_str(), bytes.size());
    PrintBytes(std::string_view(bytes).substr(0, 60));
    std::fprintf(stderr, "\n");
  }
  for (const FiredFault& fired : checked.faulty.FiredFaults()) {
    std::fprintf(stderr, "  fault: call %d on \"%s\", code %d\n", static_cast<int>(fired.call),
                 fired.path.c_str(), fired.code);
  }
  std::abort();
}

// Requires the bulletin the model gives in `bytes` from `at`; returns where
// it ends.
std::size_t RequireBulletin(const CheckedRun& checked, std::string_view bytes, std::size_t at) {
  Mismatch m = MatchBulletin(bytes, at, checked.in, checked.config, checked.lists);
  if (m.shows != nullptr) ReportMismatch(checked, m.shows, m.expected, m.got);
  return m.end;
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

// A run that the host ended: only a break or stop request does.
void CheckEndByRequest(const CheckedRun& checked, const std::string& last) {
  const RunInput& in = checked.in;
  const MemoryRun& run = checked.run;
  Require(in.stop);
  if (in.request.kind == StopKind::kBreak) {
    Require(run.exit_code == 255 && run.signal_number == 0);
    if (!checked.faults.on_stdout && last.find("^C") == std::string::npos) {
      ReportMismatch(checked, "a break's last line", "...^C...", last);
    }
  } else {
    Require(run.signal_number == in.request.signal_number &&
            run.exit_code == 128 + run.signal_number);
  }
}

// A run whose ending the model knows: its exit code and last line exactly.
void CheckPredictedEnd(const CheckedRun& checked, Ending predicted, const std::string& last) {
  int code = checked.run.exit_code;
  if (code != ExitCodeOf(predicted)) {
    ReportMismatch(checked, "the exit code the model predicts",
                   std::to_string(ExitCodeOf(predicted)), std::to_string(code));
  }
  std::string expected = ExpectedLastLine(predicted, checked.in, checked.config, checked.board);
  // The read problem stands at the counter's column, the runtime error
  // report after the unfinished progress line.
  bool at_end = predicted == Ending::kReadProblem || predicted == Ending::kHeapFull;
  bool matches = at_end ? last.ends_with(expected) : last == expected;
  if (!matches) ReportMismatch(checked, "the console's last line", expected, last);
  if (predicted == Ending::kHeapFull && !checked.in.output_terminal) {
    // The counter in the unfinished progress line names the record whose
    // names no longer fit.
    std::string counter = std::to_string(checked.lists.heap_full_at) + " ";
    if (last.compare(24, counter.size(), counter) != 0) {
      ReportMismatch(checked, "the record the name store fills at", counter, last);
    }
  }
}

// A disturbed run: a last line that goes with its exit code.
void CheckAllowedEnd(const CheckedRun& checked, const std::string& last) {
  int code = checked.run.exit_code;
  const Faults& f = checked.faults;
  if (code == 0) {
    std::string expected =
        ExpectedLastLine(Ending::kWritten, checked.in, checked.config, checked.board);
    if (!f.on_stdout && last != expected) {
      ReportMismatch(checked, "the last line of a written bulletin", expected, last);
    }
  } else if (code == 1) {
    bool reported =
        last.find("Error:  ") != std::string::npos || last.starts_with("Program aborted");
    bool may_be_silent = f.on_stdout;
    if (!reported && !may_be_silent) {
      ReportMismatch(checked, "an error or abort line for exit code 1", "Error:  ...", last);
    }
  } else if (code == 203) {
    if (!f.on_stdout && !EndsWithRuntimeError(last, code)) {
      ReportMismatch(checked, "the runtime error report", "Runtime error 203 ...", last);
    }
  } else {
    // Any other code is the banner's failed write, reported with its code.
    Require(f.on_stdout && code == f.code);
    if (!EndsWithRuntimeError(last, code)) {
      ReportMismatch(checked, "the runtime error report", "Runtime error NNN at SSSS:OOOO.", last);
    }
  }
}

// The user file and every file the run has no business with are left as
// they were, and no file is made but the bulletin and its backup.
void CheckUntouchedFiles(const CheckedRun& checked) {
  const Board& board = checked.board;
  const MemoryHost& host = checked.host;
  const Faults& f = checked.faults;
  if (board.user_file_present) {
    const std::string* users = host.FileBytes(board.user_file);
    bool as_left = false;
    if (users != nullptr && board.user_file_cut_to >= 0) {
      as_left = *users == UserFileBytes(checked.in).substr(0, board.user_file_cut_to);
    } else if (users != nullptr) {
      as_left = IsUserFile(*users, checked.in);
    }
    if (!as_left) {
      ReportMismatch(checked, "the user file is left as it was", "", board.user_file);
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
      ReportMismatch(checked, "a file the run has no business with is left as it was", bytes,
                     path);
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
    if (!known) {
      ReportMismatch(checked, "no file but the bulletin and its backup is made", "", path);
    }
  }
}

// The bulletin's files after the run (nullptr: none).
struct BulletinFiles {
  const std::string* bulletin;
  const std::string* backup;
  const std::string* older;
};

// The file at `path` now; after a failed lookup, under any letter case.
const std::string* FileNow(const CheckedRun& checked, const std::string& path) {
  if (path.empty()) return nullptr;
  if (const std::string* bytes = checked.host.FileBytes(path)) return bytes;
  if (!checked.faults.lookup) return nullptr;
  for (const std::string& other : checked.host.FilePaths()) {
    if (SameIgnoringCase(other, path)) return checked.host.FileBytes(other);
  }
  return nullptr;
}

// After a written bulletin: the new bulletin, whole; the previous one as the
// backup.
void CheckWrittenBulletin(const CheckedRun& checked, BulletinFiles now) {
  const Board& board = checked.board;
  const Faults& f = checked.faults;
  if (now.bulletin == nullptr) {
    ReportMismatch(checked, "a written bulletin is on the board", "", board.bulletin_file);
  }
  if (RequireBulletin(checked, *now.bulletin, 0) != now.bulletin->size()) {
    ReportMismatch(checked, "the bulletin ends after its footer", "", *now.bulletin);
  }
  if (!board.previous || f.lookup) return;
  // An older backup in another letter case that could not be erased takes
  // the backup in place.
  if (f.swap && now.backup == nullptr) now.backup = now.older;
  if (now.backup == nullptr || *now.backup != board.previous_bytes) {
    ReportMismatch(checked, "the previous bulletin is the backup", board.previous_bytes,
                   now.backup ? *now.backup : "(none)");
  }
  if (board.older != board.backup && now.older != nullptr && !f.swap) {
    ReportMismatch(checked, "the older backup is erased", "", board.older);
  }
}

// After a failure or stop: the previous bulletin stays under its name and
// the older backup as it was, and no backup is made.
void CheckKeptBulletin(const CheckedRun& checked, BulletinFiles now) {
  const Board& board = checked.board;
  if (now.bulletin == nullptr || *now.bulletin != board.previous_bytes) {
    ReportMismatch(checked, "the previous bulletin stays under its name after a failure",
                   board.previous_bytes, now.bulletin == nullptr ? "(no file)" : *now.bulletin);
  }
  const std::string older_bytes = board.older.empty() ? std::string() : board.files.at(board.older);
  if (checked.faults.swap) {
    // The backup may have been made before the swap's last step failed.
    bool backup_kept = now.backup == nullptr || *now.backup == board.previous_bytes ||
                       (board.backup == board.older && *now.backup == older_bytes);
    if (!backup_kept) {
      ReportMismatch(checked, "the backup after a failed swap", board.previous_bytes,
                     *now.backup);
    }
    if (now.older != nullptr && *now.older != older_bytes &&
        *now.older != board.previous_bytes) {
      ReportMismatch(checked, "the older backup after a failed swap", older_bytes, *now.older);
    }
    return;
  }
  if (!board.older.empty() && (now.older == nullptr || *now.older != older_bytes)) {
    ReportMismatch(checked, "the older backup stays as it was after a failure", older_bytes,
                   now.older == nullptr ? "(no file)" : *now.older);
  }
  if (board.backup != board.older && now.backup != nullptr) {
    ReportMismatch(checked, "no backup is made after a failure", "", board.backup);
  }
}

}  // namespace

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
    bool moves = fired.call == HostCall::kErase || fired.call == HostCall::kReplace ||
                 fired.call == HostCall::kLink;
    if (lookup && moment.preparing) f.lookup = true;
    if ((lookup || moves) && moment.finishing) f.swap = true;
    if (fired.call == HostCall::kDiscard) f.discard = true;
  }
  return f;
}

void CheckEnd(const CheckedRun& checked, std::optional<Ending> predicted) {
  std::string last = LastLine(checked.host.StandardOutputBytes());
  if (checked.run.ended_by_host) {
    CheckEndByRequest(checked, last);
  } else if (predicted) {
    CheckPredictedEnd(checked, *predicted, last);
  } else {
    CheckAllowedEnd(checked, last);
  }
}

void CheckStandardOutputBulletin(const CheckedRun& checked) {
  const std::string& out = checked.host.StandardOutputBytes();
  std::size_t progress = out.find("Processing user record:");
  Require(progress != std::string::npos);
  std::size_t start = out.find("\r\n", progress);
  Require(start != std::string::npos);
  std::size_t end = RequireBulletin(checked, out, start + 2);
  std::string report = "\r\nCreated bulletin file .\r\n";
  std::string_view rest = std::string_view(out).substr(end);
  // A failed console write may cut the report short.
  if (checked.faults.on_stdout ? !report.starts_with(rest) : rest != report) {
    ReportMismatch(checked, "the closing report", report, rest);
  }
}

void CheckShrinkReported(const CheckedRun& checked) {
  const std::string& err = checked.host.StandardErrorBytes();
  if (err.find("the file shrank while it was read") == std::string::npos) {
    ReportMismatch(checked, "a user file cut during the scan is said to have shrunk",
                   "...: the file shrank while it was read, from ...", err);
  }
}

void CheckOptionAnswer(const CheckedRun& checked, std::string_view program_name,
                       std::string_view edition_text,
                       const std::map<std::string, MemoryHost::Entry>& before) {
  const MemoryRun& run = checked.run;
  const std::string& out = checked.host.StandardOutputBytes();
  const std::string& err = checked.host.StandardErrorBytes();
  const std::string name(program_name);
  const std::string usage = "Usage: " + name + " [CONFIG]\n";
  if (run.ended_by_host) ReportMismatch(checked, "an option is answered to its end", "", "");
  if (checked.host.Entries() != before) {
    ReportMismatch(checked, "an option's answer leaves the board as it was", "", "");
  }
  if (checked.host.OpenHandles() != 0) {
    ReportMismatch(checked, "an option's answer leaves no file open", "0",
                   std::to_string(checked.host.OpenHandles()));
  }
  const CommandForm form = checked.in.command;
  const bool misplaced =
      form == CommandForm::kMisplacedCheck || form == CommandForm::kMisplacedVersion;
  const int code = misplaced ? 2 : 0;
  if (run.exit_code != code) {
    ReportMismatch(checked, "an option's exit code", std::to_string(code),
                   std::to_string(run.exit_code));
  }
  // The answer goes to one stream; a fault on the other one cannot hide it.
  const bool answer_whole = misplaced ? !checked.faults.on_files : !checked.faults.on_stdout;
  const std::string& answer = misplaced ? err : out;
  const std::string& other = misplaced ? out : err;
  if (!other.empty()) ReportMismatch(checked, "an option writes one stream", "", other);
  if (!answer_whole) return;
  std::string expected;
  bool matches = false;
  if (misplaced) {
    const char* option = form == CommandForm::kMisplacedCheck ? "--check" : "--version";
    expected = name + ": " + option + " must be the first parameter\n" + usage;
    matches = answer.starts_with(expected) && answer.ends_with("\n");
  } else if (form == CommandForm::kHelp || form == CommandForm::kHelpShort) {
    expected = usage;
    matches = answer.starts_with(expected) && answer.ends_with("\n");
  } else {
    expected = "CANDLES v...\n" + std::string(edition_text) + "...\n";
    matches = answer.starts_with("CANDLES v") &&
              answer.find("\n" + std::string(edition_text)) != std::string::npos &&
              answer.ends_with("\n");
  }
  if (!matches) ReportMismatch(checked, "an option's answer", expected, answer);
}

void CheckFiles(const CheckedRun& checked) {
  CheckUntouchedFiles(checked);
  const Board& board = checked.board;
  if (board.bulletin_file.empty()) return;
  BulletinFiles now{FileNow(checked, board.bulletin_file), FileNow(checked, board.backup),
                    FileNow(checked, board.older)};
  if (checked.faults.lookup) {
    // A listing that failed hides the name's other spellings from that
    // look: the new bulletin may stand under the configured spelling, beside
    // the previous one under its own.
    for (const std::string& path : checked.host.FilePaths()) {
      const std::string* bytes = checked.host.FileBytes(path);
      if (SameIgnoringCase(path, board.bulletin_file) && bytes != nullptr &&
          IsBulletin(*bytes, checked.in, checked.config, checked.lists)) {
        now.bulletin = bytes;
      }
    }
  }
  bool written = checked.run.exit_code == 0 && !checked.run.ended_by_host;
  // A stop that comes after the bulletin was closed whole keeps it.
  if (checked.run.ended_by_host && now.bulletin != nullptr &&
      IsBulletin(*now.bulletin, checked.in, checked.config, checked.lists)) {
    written = true;
  }
  if (written) {
    CheckWrittenBulletin(checked, now);
  } else if (!checked.faults.lookup && !board.previous) {
    // There was nothing to keep: nothing is left.
    if (now.bulletin != nullptr) {
      ReportMismatch(checked, "no bulletin is left after a failure without a previous one", "",
                     *now.bulletin);
    }
  } else if (!checked.faults.lookup) {
    CheckKeptBulletin(checked, now);
  }
}

}  // namespace run_fuzz
