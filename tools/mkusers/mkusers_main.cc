// candles-mkusers: writes a board's user file (mwork/users.dat) for the
// 5.xx or the 10.0 edition, from a readable list or from a generator.
//
//   candles-mkusers [--force] --edition 5|10 --output FILE LIST
//   candles-mkusers [--force] --edition 5|10 --output FILE --generate N
//                   [--seed S] [--months M[,M...]]
//   candles-mkusers --help | --version
//
// The file is written under a temporary name of its own beside FILE and
// renamed to FILE only when it is complete; a list with a bad line, or one
// that cannot be read, writes nothing. An existing FILE (a board's user
// file, say) is replaced only with --force.
// Exit codes: 0 written (or the help or version shown), 1 bad list or a
// file error, 2 bad command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mkusers/synthetic_users.h"
#include "mkusers/user_list.h"
#include "mkusers/user_record_writer.h"
#include "text/help_words.h"
#include "text/program_version.h"
#include "userfile/user_record_layout.h"

#include <filesystem>

namespace {

// --- Windows build: the C runtime's files in binary mode and not inherited;
// no mode bits to give a new file; a rename that replaces the output, and
// the C runtime's own, which never does.
#ifdef _WIN32
constexpr int kReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
int GiveNewFileMode(int) { return 0; }
int RenameOver(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  errno = error.value();
  return error ? -1 : 0;
}
int RenameNoReplace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
int GiveNewFileMode(int fd);
int RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
int RenameNoReplace(const std::string& from, const std::string& to);
#endif
// --- end of the Windows build's part

constexpr const char* kProgram = "candles-mkusers";
constexpr std::uint64_t kMaxGenerated = 10'000'000;

// Bytes read from the list, and records collected before they are written,
// at a time.
constexpr std::size_t kBlockBytes = 65536;

constexpr const char* kUsage =
    "usage: candles-mkusers --edition 5|10 --output FILE LIST\n"
    "       candles-mkusers --edition 5|10 --output FILE --generate N [--seed S]\n"
    "                       [--months M[,M...]]\n"
    "       candles-mkusers --help | --version\n"
    "\n"
    "Writes a user file of 5.xx (256-byte) or 10.0 (1024-byte) records.\n"
    "LIST has one user a line: real name | alias | MM/DD/YY | level\n"
    "('#' comments and blank lines are skipped; LIST '-' is standard input).\n"
    "\n"
    "      --edition 5|10   the records' edition\n"
    "  -o, --output FILE    the user file to write; an existing one only with\n"
    "                       --force\n"
    "  -f, --force          replace an existing FILE\n"
    "      --generate N     write N synthetic users instead of a list, the same\n"
    "                       for the same seed\n"
    "      --seed S         the generator's seed (default 1)\n"
    "      --months M,...   the months the generated users are born in (1 to 12;\n"
    "                       all by default)\n"
    "  -h, --help           " CANDLES_HELP_LINE_END
    "  -V, --version        show the version\n";

struct Options {
  const UserRecordLayout* layout = nullptr;
  std::string output;
  std::string list;  // path of the list, "-" for standard input
  std::optional<std::uint64_t> generate;
  std::uint64_t seed = 1;
  std::bitset<12> months;  // none given: all
  bool force = false;       // an existing output may be replaced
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
    if (AsksForHelp(arg)) {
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
    } else if (arg == "--force" || arg == "-f") {
      options.force = true;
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

// Reads all of `path` ("-": standard input) into `text`. Returns 0, or the
// errno of the failure (a directory gives EISDIR).
int ReadWholeFile(const std::string& path, std::string& text) {
  int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), kReadFlags);
  if (fd < 0) return errno;
  int error = 0;
  std::vector<char> block(kBlockBytes);
  for (;;) {
    ssize_t count = read(fd, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = errno;
    if (count <= 0) break;
    text.append(block.data(), static_cast<std::size_t>(count));
  }
  if (fd != STDIN_FILENO) close(fd);
  return error;
}

#ifndef _WIN32
// Renames without replacing an existing `to`: renameat2's own refusal, or
// where the file system cannot do that, a second name (refused when `to`
// exists) and the first removed.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  return unlink(from.c_str());
}

// Gives `fd` the mode a newly created file gets: 0666 less the file mode
// creation mask, which can only be read by setting it, so it is set back at
// once.
int GiveNewFileMode(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask);
}
#endif

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// True when an entry named `path` exists (a file, a folder or a link).
bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

int RefuseExisting(const std::string& output) {
  std::cerr << kProgram << ": " << output << " exists; give --force to replace it\n";
  return 1;
}

// Writes the records that `next` gives (false: no more) to a temporary file
// beside `output`, then renames it to `output`, replacing an existing one
// only with `force`. The temporary file is made by mkstemp, so that runs at
// the same time never write into one file, and gets the mode of a newly
// created file before it is renamed; it is removed on every failure.
// Returns 0 or 1.
template <typename NextUser>
int WriteUserFile(const std::string& output, bool force, const UserRecordLayout& layout,
                  NextUser next) {
  std::string temporary = output + ".tmp.XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    std::cerr << kProgram << ": cannot create a temporary file beside " << output << ": "
              << std::strerror(errno) << "\n";
    return 1;
  }
  const std::string to_output = " to " + output;
  // Reports the step that failed (errno tells why) and removes the file.
  auto fail = [&](const char* step, std::string_view rest = "") {
    int error = errno;
    if (fd >= 0) close(fd);
    unlink(temporary.c_str());
    std::cerr << kProgram << ": " << step << " " << temporary << rest << ": " << std::strerror(error)
              << "\n";
    return 1;
  };
  if (GiveNewFileMode(fd) != 0) return fail("cannot set the mode of");
  std::vector<unsigned char> buffer;
  buffer.reserve(kBlockBytes + layout.record_size_bytes);
  UserEntry user;
  while (next(user)) {
    std::vector<unsigned char> record = EncodeUserRecord(user, layout);
    buffer.insert(buffer.end(), record.begin(), record.end());
    if (buffer.size() >= kBlockBytes) {
      if (!WriteAll(fd, buffer)) return fail("cannot write");
      buffer.clear();
    }
  }
  if (!WriteAll(fd, buffer)) return fail("cannot write");
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot write");
  if (force) {
    if (RenameOver(temporary, output) != 0) return fail("cannot rename", to_output);
  } else if (RenameNoReplace(temporary, output) != 0) {
    int error = errno;
    // Another run may have made the file meanwhile.
    if (Exists(output)) {
      unlink(temporary.c_str());
      return RefuseExisting(output);
    }
    errno = error;
    return fail("cannot rename", to_output);
  }
  return 0;
}

int WriteFromList(const Options& options) {
  std::string text;
  std::string shown = options.list == "-" ? "<stdin>" : options.list;
  if (int error = ReadWholeFile(options.list, text)) {
    std::cerr << kProgram << ": cannot read " << shown << ": " << std::strerror(error) << "\n";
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
  return WriteUserFile(options.output, options.force, *options.layout, [&](UserEntry& user) {
    if (next_index == list.users.size()) return false;
    user = list.users[next_index++];
    return true;
  });
}

int WriteGenerated(const Options& options) {
  SyntheticUsers users = StartSyntheticUsers(options.seed, options.months);
  std::uint64_t written = 0;
  return WriteUserFile(options.output, options.force, *options.layout, [&](UserEntry& user) {
    if (written == *options.generate) return false;
    user = NextSyntheticUser(users, ++written);
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int code = ParseOptions(argc, argv, options)) return code;
  // The output is looked at first: nothing is read for a file that would
  // be refused at the end.
  if (!options.force && Exists(options.output)) return RefuseExisting(options.output);
  return options.generate ? WriteGenerated(options) : WriteFromList(options);
}
