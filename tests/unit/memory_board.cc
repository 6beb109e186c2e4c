/*
 * Sets up the in-memory host from a board, runs an edition's program on it and collects what the
 * run left behind. RunBoard calls PutBoard before `arrange`, so a test's own changes to the host
 * come last.
 */
#include "unit/memory_board.h"

#include <gtest/gtest.h>

#include "driver/program.h"
#include "unit/driver/program_end.h"

std::string EditionUserFile(const Edition& edition, const std::vector<UserFields>& users) {
  return UserFileBytes(edition.layout, users);
}

void PutBoard(MemoryHost& host, const MemoryBoard& board) {
  host.WriteFile("candles.cfg", ConfigText(board.config));
  host.WriteFile(kBoardUsersPath, board.users);
  for (const auto& [path, bytes] : board.files) host.WriteFile(path, bytes);
  host.SetClock({1996, 5, 3, 5});
  host.SetOutputIsTerminal(board.terminal);
  if (board.tick_ns != 0) host.SetTickNs(board.tick_ns);
}

std::map<std::string, std::string> BoardFilesWith(
    const MemoryBoard& board, const std::map<std::string, std::string>& others) {
  std::map<std::string, std::string> files = others;
  // Set after the copy, so these two entries replace any of the same path in `others`.
  files["candles.cfg"] = ConfigText(board.config);
  files[kBoardUsersPath] = board.users;
  return files;
}

const ProgramUnderTest& ProgramOf(const Edition& edition) {
  // Compares addresses, not contents: a copy of kEdition10 would count as the other edition.
  return &edition == &kEdition10 ? NativeCandles10() : NativeCandles5();
}

BoardRun RunBoard(const Edition& edition, const MemoryBoard& board,
                  const std::function<void(MemoryHost&, FaultInjectingHost&)>& arrange,
                  const std::vector<std::string>& args) {
  MemoryHost host;
  FaultInjectingHost faults(host);
  PutBoard(host, board);
  if (arrange) arrange(host, faults);
  std::vector<const char*> argv = {edition.program_name};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // The closing null pointer is not counted: without `args` the vector holds two entries and argc
  // is 1.
  const int argc = static_cast<int>(argv.size()) - 1;
  MemoryRun run = RunOnMemoryHost(host, [&] {
    // The program sees only the fault-injecting wrapper; the files and output are read from the
    // host beneath it.
    return unit::EndedAs(faults, RunProgram(edition, faults, argc, argv.data()));
  });
  EXPECT_EQ(host.OpenHandles(), 0) << "files left open";
  return BoardRun{run.exit_code, host.StandardOutputBytes(), host.Files(),
                  host.StandardErrorBytes()};
}
