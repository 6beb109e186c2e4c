/*
 * Turns list text into user entries a line at a time, splitting at bars and checking the fields
 * from left to right. Each check returns an empty text for success or a message, and the first
 * message ends the checks for that line. A bad line adds one error and no user, and parsing goes
 * on with the next line.
 */
#include "mkusers/user_list.h"

#include <charconv>
#include <cstdint>

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Gives one field more than there are bars, so "a||b" yields three with the middle one empty, and
// a closing bar adds an empty last field. The views point into `line` and own nothing.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) {
      fields.push_back(TrimBlanks(line.substr(start)));
      return fields;
    }
    fields.push_back(TrimBlanks(line.substr(start, bar - start)));
    start = bar + 1;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Empty when `name` fits `width` bytes and holds no control characters.
std::string CheckName(std::string_view what, std::string_view name, std::size_t width) {
  // The bytes are read as unsigned so that those from 0x80 up don't turn negative where char is
  // signed and fail the test as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return std::string(what) + " holds a control character";
  }
  if (name.size() > width) {
    return std::string(what) + " \"" + std::string(name) + "\" has " + std::to_string(name.size()) +
           " characters; at most " + std::to_string(width) + " fit";
  }
  return {};
}

// Empty when `text` is a decimal level in -32768..32767; sets `level`.
std::string CheckLevel(std::string_view text, std::int16_t& level) {
  std::string_view digits = text;
  // std::from_chars takes a minus sign but no plus. The plus is dropped only before a digit, so
  // "+5" reads as 5 while "+-5" is refused.
  if (digits.size() > 1 && digits[0] == '+' && IsDigit(digits[1])) digits.remove_prefix(1);
  long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too big for long still has all its digits consumed, so it passes this test and gets
  // the range message below. "12x" stops at the x and is refused here.
  if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return "level \"" + std::string(text) + "\" is not a whole number";
  }
  if (error == std::errc::result_out_of_range || value < -32768 || value > 32767) {
    return "level " + std::string(text) + " is outside -32768..32767";
  }
  level = static_cast<std::int16_t>(value);
  return {};
}

}  // namespace

std::string CheckBirthDate(std::string_view date) {
  bool shape = date.size() == 8 && date[2] == '/' && date[5] == '/';
  // Once `shape` is false the && skips the indexing, which keeps a short date from being read past
  // its end.
  for (std::size_t at : {0, 1, 3, 4, 6, 7}) shape = shape && IsDigit(date[at]);
  if (!shape) return "must be MM/DD/YY";
  static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = TwoDigits(date, 0);
  int day = TwoDigits(date, 3);
  // The month must pass before it serves as an index into the day table.
  if (month < 1 || month > 12) return "month must be 01 to 12";
  if (day < 1 || day > kDaysInMonth[month - 1]) {
    return "day must be 01 to " + std::to_string(kDaysInMonth[month - 1]) + " in month " +
           std::string(date.substr(0, 2));
  }
  return {};
}

ParsedList ParseUserList(std::string_view text, const UserRecordLayout& layout) {
  ParsedList list;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The CR goes first because TrimBlanks stops at it, which would leave blanks before it in
    // place.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](std::string message) {
      list.errors.push_back({line_number, std::move(message)});
    };
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != 4) {
      fail("expected 4 fields (real name | alias | MM/DD/YY | level), found " +
           std::to_string(fields.size()));
      continue;
    }
    UserEntry user;
    std::string problem = CheckName("real name", fields[0], layout.real_name.width);
    if (problem.empty()) problem = CheckName("alias", fields[1], layout.alias.width);
    if (problem.empty()) {
      problem = CheckBirthDate(fields[2]);
      if (!problem.empty()) problem = "birth date \"" + std::string(fields[2]) + "\": " + problem;
    }
    if (problem.empty()) problem = CheckLevel(fields[3], user.level);
    if (!problem.empty()) {
      fail(std::move(problem));
      continue;
    }
    // The assignments copy the bytes, so the users don't depend on `text` staying alive.
    user.real_name = fields[0];
    user.alias = fields[1];
    user.birth_date = fields[2];
    list.users.push_back(std::move(user));
  }
  return list;
}
