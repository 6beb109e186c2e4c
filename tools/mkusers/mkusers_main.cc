// candles-mkusers: writes a board's user file (mwork/users.dat) for the
// 5.xx or the 10.0 edition, from a readable list or from a generator.
//
//   candles-mkusers --edition 5|10 --output FILE LIST
//   candles-mkusers --edition 5|10 --output FILE --generate N [--seed S]
//                   [--months M[,M...]]
//   candles-mkusers --help | --version
//
// The file is written under a temporary name beside FILE and renamed to
// FILE only when it is complete; a list with a bad line writes nothing.
// Exit codes: 0 written (or the help or version shown), 1 bad list or a
// file error, 2 bad command line.
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "mkusers/synthetic_users.h"
#include "mkusers/user_list.h"
#include "mkusers/user_record_writer.h"
#include "text/program_version.h"
#include "userfile/user_record_layout.h"

namespace {

constexpr const char* kProgram = "candles-mkusers";
constexpr std::uint64_t kMaxGenerated = 10'000'000;

constexpr const char* kUsage =
    "usage: candles-mkusers --edition 5|10 --output FILE LIST\n"
    "       candles-mkusers --edition 5|10 --output FILE --generate N [--seed S]\n"
    "                       [--months M[,M...]]\n"
    "       candles-mkusers --help | --version\n"
    "\n"
    "Writes a user file of 5.xx (256-byte) or 10.0 (1024-byte) records.\n"
    "LIST has one user a line: real name | alias | MM/DD/YY | level\n"
    "('#' comments and blank lines are skipped; LIST '-' is standard input).\n"
    "--generate writes N synthetic users, the same for the same seed (default 1),\n"
    "born in the months given (1 to 12; all by default).\n";

struct Options {
  const UserRecordLayout* layout = nullptr;
  std::string output;
  std::string list;  // path of the list, "-" for standard input
  std::optional<std::uint64_t> generate;
  std::uint64_t seed = 1;
  std::bitset<12> months;  // none given: all
};

int UsageError(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n" << kUsage;
  return 2;
}

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1,2,12" -> months 1, 2 and 12; false for anything else.
bool ParseMonths(std::string_view text, std::bitset<12>& months) {
  while (true) {
    std::size_t comma = text.find(',');
    auto month = ParseCount(text.substr(0, comma));
    if (!month || *month < 1 || *month > 12) return false;
    months.set(static_cast<std::size_t>(*month - 1));
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Fills `options`; returns 0, or the exit code of a usage error.
int ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version" || arg == "-V") {
      std::cout << kProgram << " " << kVersionText << "\nCANDLES v" << kVersionText << " "
                << kCreditText << "\n";
      std::exit(0);
    } else if (arg == "--edition") {
      auto edition = value();
      if (edition == "5") {
        options.layout = &kLayout5xx;
      } else if (edition == "10") {
        options.layout = &kLayout10;
      } else {
        return UsageError("--edition takes 5 or 10");
      }
    } else if (arg == "--output" || arg == "-o") {
      auto path = value();
      if (!path || path->empty()) return UsageError("--output takes a file name");
      options.output = *path;
    } else if (arg == "--generate") {
      auto text = value();
      auto count = text ? ParseCount(*text) : std::nullopt;
      if (!count || *count > kMaxGenerated) {
        return UsageError("--generate takes a count from 0 to " + std::to_string(kMaxGenerated));
      }
      options.generate = count;
    } else if (arg == "--seed") {
      auto text = value();
      auto seed = text ? ParseCount(*text) : std::nullopt;
      if (!seed) return UsageError("--seed takes a whole number");
      options.seed = *seed;
    } else if (arg == "--months") {
      auto text = value();
      if (!text || !ParseMonths(*text, options.months)) {
        return UsageError("--months takes month numbers 1 to 12, separated by commas");
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      return UsageError("unknown option " + std::string(arg));
    } else if (options.list.empty()) {
      options.list = arg;
    } else {
      return UsageError("only one list can be given");
    }
  }
  if (!options.layout) return UsageError("--edition is missing");
  if (options.output.empty()) return UsageError("--output is missing");
  if (options.generate && !options.list.empty()) return UsageError("give a list or --generate, not both");
  if (!options.generate && options.list.empty()) return UsageError("the list is missing");
  if (!options.generate && options.months.any()) return UsageError("--months needs --generate");
  if (options.months.none()) options.months.set();
  return 0;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes the records that `next` gives (false: no more) to a temporary file
// beside `output`, then renames it to `output`. Returns 0 or 1.
template <typename NextUser>
int WriteUserFile(const std::string& output, const UserRecordLayout& layout, NextUser next) {
  std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::cerr << kProgram << ": cannot create " << temporary << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    UserEntry user;
    while (next(user)) {
      std::vector<unsigned char> record = EncodeUserRecord(user, layout);
      out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    out.close();
    if (!out) {
      std::cerr << kProgram << ": writing " << temporary << " failed\n";
      std::remove(temporary.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, output, error);
  if (error) {
    std::cerr << kProgram << ": cannot rename " << temporary << " to " << output << ": "
              << error.message() << "\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}

int WriteFromList(const Options& options) {
  std::string text;
  std::string shown = options.list == "-" ? "<stdin>" : options.list;
  if (!ReadWholeFile(options.list, text)) {
    std::cerr << kProgram << ": cannot read " << shown << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  ParsedList list = ParseUserList(text, *options.layout);
  if (!list.errors.empty()) {
    for (const ListError& error : list.errors) {
      std::cerr << shown << ":" << error.line_number << ": " << error.message << "\n";
    }
    std::cerr << kProgram << ": " << list.errors.size() << " bad line"
              << (list.errors.size() == 1 ? "" : "s") << "; " << options.output << " not written\n";
    return 1;
  }
  std::size_t next_index = 0;
  return WriteUserFile(options.output, *options.layout, [&](UserEntry& user) {
    if (next_index == list.users.size()) return false;
    user = list.users[next_index++];
    return true;
  });
}

int WriteGenerated(const Options& options) {
  SyntheticUsers users = StartSyntheticUsers(options.seed, options.months);
  std::uint64_t written = 0;
  return WriteUserFile(options.output, *options.layout, [&](UserEntry& user) {
    if (written == *options.generate) return false;
    user = NextSyntheticUser(users, ++written);
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int code = ParseOptions(argc, argv, options)) return code;
  return options.generate ? WriteGenerated(options) : WriteFromList(options);
}
