// The whole report of --check, every line of it, for a table of boards
// against reviewed outputs under golden/check/: the descriptive lines, the
// settings as understood, and each problem in its words. A run of the test
// with CANDLES_WRITE_GOLDEN=1 in its environment writes the outputs it gets
// as the new golden files, to be reviewed before they are committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree (for the golden files)"
#endif

namespace {

namespace fs = std::filesystem;

// The path starts at the source tree, not the working directory, so a golden-writing run changes
// the checked-in files wherever the test is started from.
const fs::path kGolden = fs::path(CANDLES_SOURCE_DIR) / "tests" / "e2e" / "golden" / "check";

struct CheckBoard {
  const char* name;  // the golden file: golden/check/<name>.txt
  const ProgramUnderTest& (*program)();
  std::function<void(TempBoard&)> make;  // changes the Lakeside board
  std::vector<std::string> args;         // after --check
  // Run as the board's account, to whom the board's files of root are
  // another account's; skipped where that cannot be done.
  bool as_board_account = false;
};

// The board made readable for the board's account, as root's board with
// mode 644 files is.
void OpenToTheBoardAccount(TempBoard& board) {
  board.Chmod(".", 0755);
  board.Chmod("bbs", 0755);
  board.Chmod("bbs/mwork", 0755);
  board.Chmod(kUserFile, 0644);
  board.Chmod("candles.cfg", 0644);
}

// Starts from the default lines on every call and replaces the whole file, so a row states only
// what differs from the defaults and changes from two calls do not add up.
void WriteConfig(TempBoard& board, const std::function<void(ConfigLines&)>& change) {
  ConfigLines config;
  change(config);
  board.Write("candles.cfg", ConfigText(config));
}

// The returned function holds its own copy of the change, because it runs only after the table has
// been built.
std::function<void(TempBoard&)> Config(std::function<void(ConfigLines&)> change) {
  return [change](TempBoard& board) { WriteConfig(board, change); };
}

std::vector<CheckBoard> CheckBoards() {
  auto users = [](const UserRecordLayout& layout, const std::vector<UserFields>& list,
                  const std::string& tail = "") {
    return [&layout, list, tail](TempBoard& board) {
      board.Write(kUserFile, UserFileBytes(layout, list) + tail);
    };
  };
  const UserFields may_bird{"MAY BIRD", "", "05/09/70", 10};
  return {
      {"good", Candles5, [](TempBoard&) {}, {}},
      {"good_candles10", Candles10,
       [](TempBoard& board) { board.Write(kUserFile, UserFileBytes(kLayout10, LakesideUsers())); },
       {}},
      {"colour_aliases_whole_month", Candles5, Config([](ConfigLines& c) {
         c.colour_flag = "Yes";
         c.use_alias = "alias";
         c.month_section = "n";
         c.whole_month = "All";
         c.min_level = "$1F";
       }),
       {"candles.cfg"}},
      {"no_configuration", Candles5, [](TempBoard& board) { board.Remove("candles.cfg"); }, {}},
      {"configuration_is_a_folder", Candles5,
       [](TempBoard& board) {
         board.Remove("candles.cfg");
         board.MakeDir("candles.cfg");
       },
       {}},
      {"configuration_read_only", Candles5,
       [](TempBoard& board) { board.Chmod("candles.cfg", 0444); }, {}},
      {"configuration_path_with_a_blank", Candles5,
       [](TempBoard& board) { board.Write("my cfgs/night board.cfg", ConfigText(ConfigLines{})); },
       {"my cfgs/night board.cfg"}},
      {"byte_order_mark_and_blanks", Candles5,
       [](TempBoard& board) {
         ConfigLines c;
         c.bulletin_path = "BDAY.TXT ";
         c.main_dir = "bbs\t";
         board.Write("candles.cfg", "\xEF\xBB\xBF" + ConfigText(c));
       },
       {}},
      {"lf_line_ends", Candles5,
       [](TempBoard& board) {
         std::string text;
         for (char ch : ConfigText(ConfigLines{})) {
           if (ch != '\r') text += ch;
         }
         board.Write("candles.cfg", text);
       },
       {}},
      {"invalid_line_7", Candles5, Config([](ConfigLines& c) { c.use_alias = "X"; }), {}},
      {"invalid_lines_8_and_9", Candles5, Config([](ConfigLines& c) {
         c.month_section = "maybe";
         c.whole_month = "";
         c.min_level = "10 ";
       }),
       {}},
      {"bulletin_on_standard_output", Candles5,
       Config([](ConfigLines& c) { c.bulletin_path = ""; }), {}},
      {"bulletin_path_of_slashes", Candles5, Config([](ConfigLines& c) { c.bulletin_path = "\\"; }),
       {}},
      {"bulletin_named_bak", Candles5,
       [](TempBoard& board) {
         WriteConfig(board, [](ConfigLines& c) { c.bulletin_path = "bday.bak"; });
       },
       {}},
      {"bulletin_named_bak_on_the_first_night", Candles5,
       Config([](ConfigLines& c) { c.bulletin_path = "NEW.BAK"; }), {}},
      {"backup_name_in_the_folder_above", Candles5,
       [](TempBoard& board) {
         WriteConfig(board, [](ConfigLines& c) { c.bulletin_path = "TXT\\T"; });
         board.Write("TXT/T", "last night's bulletin\r\n");
       },
       {}},
      {"backup_name_in_the_folder_above_on_the_first_night", Candles5,
       [](TempBoard& board) {
         WriteConfig(board, [](ConfigLines& c) { c.bulletin_path = "TXT\\T"; });
         board.MakeDir("TXT");
       },
       {}},
      {"older_backup_read_only", Candles5, [](TempBoard& board) { board.Chmod("BDAY.BAK", 0444); },
       {}},
      {"older_backup_is_a_folder", Candles5,
       [](TempBoard& board) {
         board.Remove("BDAY.BAK");
         board.MakeDir("BDAY.BAK");
       },
       {}},
      // A run as root left the bulletin and its backup in a folder with the
      // sticky bit: the board's account may add files there, but not take
      // root's from their names.
      {"bulletin_of_another_account_in_a_sticky_folder", Candles5,
       [](TempBoard& board) {
         WriteConfig(board, [](ConfigLines& c) { c.bulletin_path = "txt\\BDAY.TXT"; });
         board.Write("txt/BDAY.TXT", "last night's bulletin\r\n");
         board.Write("txt/BDAY.BAK", "the night before\r\n");
         board.Chmod("txt", 01777);
         OpenToTheBoardAccount(board);
       },
       {},
       true},
      {"configuration_only_root_can_read", Candles5,
       [](TempBoard& board) {
         OpenToTheBoardAccount(board);
         board.Chmod("candles.cfg", 0600);
       },
       {},
       true},
      {"bulletin_folder_missing", Candles5,
       Config([](ConfigLines& c) { c.bulletin_path = "nodir\\BDAY.TXT"; }), {}},
      {"bulletin_read_only", Candles5, [](TempBoard& board) { board.Chmod("BDAY.TXT", 0444); }, {}},
      {"main_directory_missing", Candles5, [](TempBoard& board) { board.Remove("bbs"); }, {}},
      {"user_file_is_a_folder", Candles5,
       [](TempBoard& board) {
         board.Remove(kUserFile);
         board.MakeDir(kUserFile);
       },
       {}},
      {"one_record_and_a_part", Candles5, users(kLayout5xx, {may_bird}, std::string(44, 'x')), {}},
      {"candles5_on_one_10_record", Candles5, users(kLayout10, {may_bird}), {}},
      {"candles10_on_one_5xx_record", Candles10, users(kLayout5xx, {may_bird}), {}},
      {"candles10_on_5xx_records", Candles10, users(kLayout5xx, LakesideUsers()), {}},
      {"candles5_on_10_records_with_a_date_at_its_place",
       Candles5,
       [](TempBoard& board) {
         // The second 256-byte record of the first 1024 holds a date.
         std::string bytes = UserFileBytes(kLayout10, LakesideUsers());
         board.Write(kUserFile, bytes.replace(256 + 91, 8, "12/25/70"));
       },
       {}},
      {"more_birthdays_than_the_name_store", Candles5,
       users(kLayout5xx, std::vector<UserFields>(2286, may_bird)), {}},
      {"board_name_too_wide", Candles5,
       Config([](ConfigLines& c) { c.board_name = std::string(70, 'B'); }), {}},
      // The colour codes do not count, and the line of the first colour code
      // comes before the heading: the wide lines are one further down.
      {"board_name_too_wide_in_colour", Candles5, Config([](ConfigLines& c) {
         c.colour_flag = "Y";
         c.board_name = std::string(70, 'B');
       }),
       {}},
      // Blanks part the parameters, a '!' does not: the run reads the path
      // whole, '!' at either end included.
      {"configuration_path_in_exclamation_marks", Candles5,
       [](TempBoard& board) { board.Write("!night!", ConfigText(ConfigLines{})); },
       {"!night!"}},
  };
}

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string, which the caller has to check for.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CheckGoldenTest, EveryLineOfTheReportIsAsReviewed) {
  // On Windows a path is found as it is written and shown so.
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("names resolve as the configuration spells them");
  const bool write_golden = std::getenv("CANDLES_WRITE_GOLDEN") != nullptr;
  for (const CheckBoard& c : CheckBoards()) {
    TempBoard board;
    board.Write("candles.cfg", ConfigText(ConfigLines{}));
    board.Write(kUserFile, UserFileBytes(kLayout5xx, LakesideUsers()));
    board.Write("BDAY.TXT", "last night's bulletin\r\n");
    board.Write("BDAY.BAK", "the night before\r\n");
    c.make(board);
    if (c.as_board_account) {
      std::string why = WhyNotAsBoardAccount(c.program().path, board.Root());
      if (!why.empty()) {
        std::cout << "skipped " << c.name << ": " << why << "\n";
        continue;
      }
    }
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    RunResult run =
        c.as_board_account
            ? RunCandlesAsBoardAccount(c.program().path, board.Root(), args, kFriday3May1996)
            : RunCandles(c.program().path, board.Root(), args, kFriday3May1996);

    const fs::path golden = kGolden / (std::string(c.name) + ".txt");
    if (write_golden) std::ofstream(golden, std::ios::binary) << run.output;
    const std::string expected = ReadFile(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(run.output, expected) << c.name;
    EXPECT_EQ(run.exit_code, expected.ends_with("\nok\n") ? 0 : 1) << c.name;
    EXPECT_EQ(run.error_output, "") << c.name;
  }
}

}  // namespace
