/*
 * Builds the text that tests compare with a program's console, error and bulletin output, and cuts
 * a bulletin into lines and sections. No state is kept between calls. RuleText is both drawn by
 * FooterLines and searched for by SectionUnder, so changing it moves both. Lookups run from
 * SplitCrLf through SectionUnder to FirstLineUnder, and a failed one returns a parenthesised text
 * instead of an error.
 */
#include "support/expected_text.h"

std::string RuleText() { return std::string(76, '\xC4'); }

std::string Indented(std::size_t count, const std::string& text) {
  return std::string(count, ' ') + text;
}

std::string Overwritten(std::string text, std::size_t column, const std::string& overlay) {
  // `column` must be at least 1, as 0 would wrap around in the unsigned subtraction.
  std::size_t from = column - 1;
  // Padding first keeps replace in range: "abc" with "xyz" at column 3 grows to 5 characters and
  // becomes "abxyz".
  if (text.size() < from + overlay.size()) text.resize(from + overlay.size(), ' ');
  text.replace(from, overlay.size(), overlay);
  return text;
}

std::string ProgressLine(int counter, int total) {
  std::string line = "Processing user record:       of " + std::to_string(total);
  // Column 25 is the second of the seven blanks after the colon; five digits still leave one
  // before "of", and a seventh would overwrite its "o".
  if (counter > 0) line = Overwritten(line, 25, std::to_string(counter));
  return line;
}

std::string ConsoleUpToMemoryLine(const ProgramUnderTest& program, const std::string& config_path) {
  return ExpectedBanner(program) +
         CrLfLines({"", "Config file:  " + config_path, "", "Allocated memory:  128000 bytes."});
}

std::string BackupNotice(const std::string& backup_name) {
  return CrLfLines({"", "Creating backup file " + backup_name + "."});
}

std::string ScanStart() { return CrLfLines({"", "Press any key to abort.", ""}); }

std::string ClosingReport(const std::string& bulletin_path) {
  return CrLfLines({"", "Created bulletin file " + bulletin_path + "."});
}

std::vector<std::string> FooterLines(bool colour) {
  std::string accent = colour ? "@X0A" : "";
  std::string text = colour ? "@X09" : "";
  // The colour code follows the blanks, so the indent is the same with colour on or off.
  return {Indented(2, accent + RuleText()),
          Indented(20, text + "CANDLES v" CANDLES_PROJECT_VERSION " birthday bulletin generator"),
          Indented(2, accent + RuleText())};
}

std::vector<std::string> SectionUnder(const std::string& bulletin, const std::string& title) {
  const std::vector<std::string> lines = SplitCrLf(bulletin);
  const std::string rule = RuleText();
  // Searches within the line, so an indented or coloured rule counts too.
  auto is_rule = [&rule](const std::string& line) { return line.find(rule) != std::string::npos; };
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find(title) == std::string::npos) ++at;
  while (at < lines.size() && !is_rule(lines[at])) ++at;
  // Also reached when the title is there but no rule follows it.
  if (at == lines.size()) return {"(no heading " + title + ")"};
  std::vector<std::string> section;
  // The first ++at steps over the closing rule; without a further rule the section runs to the end
  // of the text.
  for (++at; at < lines.size() && !is_rule(lines[at]); ++at) section.push_back(lines[at]);
  return section;
}

// A missing heading yields SectionUnder's "(no heading ...)" line, since that is not empty.
std::string FirstLineUnder(const std::string& bulletin, const std::string& title) {
  for (const std::string& line : SectionUnder(bulletin, title)) {
    if (!line.empty()) return line;
  }
  return "(nothing under " + title + ")";
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(text.substr(from, end - from));
  }
  // "a\r\n" gives one line, not a second empty one, while "a\r\n\r\nb" keeps its middle empty
  // line.
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

std::string LineAt(const std::string& text, std::size_t index) {
  std::vector<std::string> lines = SplitCrLf(text);
  if (index >= lines.size()) return "(no line " + std::to_string(index) + ")";
  return lines[index];
}

std::string HostWords(const ProgramUnderTest& program, HostSays says) {
  const bool windows = IsWindowsProgram(program.path);
  switch (says) {
    case HostSays::kNotFound:
      return windows ? "The system cannot find the file specified." : "No such file or directory";
    case HostSays::kPathNotFound:
      return windows ? "The system cannot find the path specified." : "No such file or directory";
    case HostSays::kIsDirectory:
      return windows ? "It is a folder, not a file." : "Is a directory";
    case HostSays::kReadOnly:
      return windows ? "The file's read-only attribute is set."
                     : "read-only (no write permission for its owner)";
    // Leaves the switch for the shared return below.
    case HostSays::kAccessDenied:
      break;
  }
  return windows ? "Access is denied." : "Permission denied";
}

std::string EndsInsideRecord(const ProgramUnderTest& program) {
  return "the file ends inside a record of " + std::to_string(program.layout->record_size_bytes) +
         " bytes";
}

std::string ReasonLine(const ProgramUnderTest& program, const std::string& root,
                       const std::string& relative, const std::string& why) {
  std::string full = root + "/" + relative;
  if (IsWindowsProgram(program.path)) {
    // Runs over root and relative path alike; `why` is left as given.
    for (char& c : full) {
      if (c == '/') c = '\\';
    }
    full = "Z:" + full;
  }
  return program.name + ": " + full + ": " + why + "\n";
}
