/*
 * Builds the single line that tells on standard error why a file operation failed. ReportFailure
 * takes the pending note, while ReportProblem and ReportProblemAt bring their own words; all of
 * them end in WriteLine, which puts the program name and the full, tidied path in front. The
 * program name lives in the session's part, so SetProgramName has to run before the first report
 * for lines to carry it.
 */
#include "dos/failure_report.h"

#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/host_io.h"
#include "dos/session_part.h"

namespace {

struct ReportState : SessionPart {
  static constexpr PartSlot kSlot = PartSlot::kFailureReport;
  std::string program_name;
};

const bool kReportStateRegistered = RegisterSessionPart<ReportState>();

ReportState& State() { return CurrentPart<ReportState>(); }

// An empty program name or path drops out together with its ": ", so a note without a known file
// still gives "candles10: <why>".
void WriteLine(const std::string& host_path, std::string_view why) {
  std::string line = State().program_name;
  if (!line.empty()) line += ": ";
  if (!host_path.empty()) line += NormalPathForReason(SessionHost().FullPath(host_path)) + ": ";
  line.append(why);
  line += '\n';
  WriteAllToHost(SessionHost().StandardStream(HostStream::kError), line);
}

}  // namespace

void SetProgramName(const char* name) { State().program_name = name; }

std::string NormalPathForReason(std::string_view full_path) {
  const bool unc = full_path.size() >= 2 && full_path[0] == '\\' && full_path[1] == '\\';
  if (unc && full_path.size() >= 4 && (full_path[2] == '?' || full_path[2] == '.') &&
      full_path[3] == '\\') {
    return std::string(full_path);
  }
  // A separator must follow the colon: "C:BBS" has no root here and is handled as a POSIX path.
  const bool drive = full_path.size() >= 3 && full_path[1] == ':' &&
                     (full_path[2] == '\\' || full_path[2] == '/') &&
                     ((full_path[0] >= 'A' && full_path[0] <= 'Z') ||
                      (full_path[0] >= 'a' && full_path[0] <= 'z'));
  const bool windows = unc || drive;
  const char separator = windows ? '\\' : '/';
  auto is_separator = [windows](char c) { return c == '/' || (windows && c == '\\'); };

  // The root stays as it is written: "/", "C:\", or the "\\" of a UNC name.
  std::string result;
  std::string_view rest = full_path;
  if (unc) {
    result = "\\\\";
  } else if (drive) {
    result = std::string(full_path.substr(0, 2)) + separator;
  } else if (!full_path.empty() && full_path.front() == '/') {
    result = "/";
  }
  // A POSIX root stays in `rest`; its slash only yields an empty component, which the loop skips.
  rest.remove_prefix(unc ? 2 : drive ? 3 : 0);
  // Text beyond this length means a component was written, so "/" + "srv" gets no second slash.
  const std::size_t root_size = result.size();

  bool last_was_dot = false;
  std::size_t at = 0;
  while (at < rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view component = rest.substr(at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    last_was_dot = component == ".";
    if (last_was_dot) continue;
    if (result.size() > root_size) result += separator;
    result.append(component);
  }
  // "dir/" keeps its separator, "dir/." does not.
  if (!last_was_dot && result.size() > root_size && is_separator(rest.back())) result += separator;
  // "./" loses its only component and would otherwise vanish.
  if (result.empty() && !full_path.empty()) result = ".";
  return result;
}

void ReportFailure() {
  std::string host_path;
  std::string why;
  // Taking the note clears it, so a second call writes nothing.
  if (TakeFailureNote(&host_path, &why)) WriteLine(host_path, why);
}

void ReportProblem(const Text& name, std::string_view why) {
  ReportProblemAt(ResolveDosName(name.view()).path, why);
}

void ReportProblemAt(const std::string& host_path, std::string_view why) {
  WriteLine(host_path, why);
}

std::string FullNameAt(const std::string& host_path) { return SessionHost().FullPath(host_path); }
