// The fixture of the end-to-end tests: a board tree of its own, helpers to
// write the configuration and the user file, and a run of the program under
// test. Every user file a test writes is watched: when the test ends, its
// bytes and modification time must be what they were before the run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/expected_text.h"

// Friday, 3 May 1996, at noon: the Lakeside board's day.
inline constexpr char kFriday3May1996[] = "1996-05-03 12:00:00";

// Where the default configuration puts the user file.
inline constexpr char kUserFile[] = "bbs/mwork/users.dat";

class BoardTest : public ::testing::Test {
 protected:
  explicit BoardTest(ProgramUnderTest program = Candles5()) : program_(std::move(program)) {}

  void TearDown() override {
    for (const auto& [name, stamp] : watched_) {
      EXPECT_EQ(board_.Stamp(name), stamp) << "the user file " << name << " was changed";
    }
  }

  const ProgramUnderTest& Program() const { return program_; }
  const UserRecordLayout& Layout() const { return *program_.layout; }

  void WriteConfig(const ConfigLines& config = {}, const std::string& name = "candles.cfg") {
    board_.Write(name, ConfigText(config));
  }

  // Writes `bytes` as the user file (default place) and watches it.
  void WriteUserFileBytes(const std::string& bytes, const std::string& name = kUserFile) {
    board_.Write(name, bytes);
    WatchUserFile(name);
  }

  // Writes the records of `users`, then `tail` (bytes of an incomplete
  // record, say), as the user file.
  void WriteUsers(const std::vector<UserFields>& users, const std::string& tail = "",
                  const std::string& name = kUserFile) {
    WriteUserFileBytes(UserFileBytes(Layout(), users) + tail, name);
  }

  // Remembers the entry's bytes and (aged) mtime for the check at the end.
  void WatchUserFile(const std::string& name) {
    if (board_.Exists(name)) board_.AgeFile(name);
    for (auto& [watched_name, stamp] : watched_) {
      if (watched_name == name) {
        stamp = board_.Stamp(name);
        return;
      }
    }
    watched_.emplace_back(name, board_.Stamp(name));
  }

  // Runs the program in the board's root. Standard error holds only the
  // program's own lines ("candles5: ...", or the usage after a bad command
  // line, exit code 2), and after a run that ended with exit code 0 nothing
  // at all unless warnings are allowed: anything else is a sanitizer report.
  RunResult Run(const std::vector<std::string>& args = {},
                const std::string& date = kFriday3May1996, RunOptions options = {}) {
    RunResult result = RunCandles(program_.path, board_.Root(), args, date, std::move(options));
    EXPECT_FALSE(result.timed_out);
    ExpectOwnErrorLines(result);
    return result;
  }

  void ExpectOwnErrorLines(const RunResult& result) const {
    if (result.exit_code == 0 && !allow_warnings_) {
      EXPECT_EQ(result.error_output, "") << program_.name << " wrote to standard error";
    }
    if (result.exit_code == 2) return;
    const std::string prefix = program_.name + ": ";
    for (std::size_t at = 0; at < result.error_output.size();) {
      std::size_t end = result.error_output.find('\n', at);
      if (end == std::string::npos) end = result.error_output.size();
      EXPECT_EQ(result.error_output.compare(at, prefix.size(), prefix), 0)
          << "not a line of " << program_.name << "'s own: "
          << result.error_output.substr(at, end - at);
      at = end + 1;
    }
  }

  TempBoard board_;
  // A run that ends with exit code 0 may write warnings on standard error.
  bool allow_warnings_ = false;

 private:
  ProgramUnderTest program_;
  std::vector<std::pair<std::string, FileStamp>> watched_;
};

// The same tests for candles5 and candles10.
class EditionTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  EditionTest() : BoardTest(GetParam()) {}
};

#define CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(suite)                             \
  INSTANTIATE_TEST_SUITE_P(Programs, suite, ::testing::ValuesIn(BothPrograms()), \
                           [](const auto& info) { return ProgramName(info.param); })
