// candles-view's rows written straight to a Windows console (Windows build
// only). Bytes written to a console through the C runtime are taken in the
// console's code page and its escape sequences shown as text in a console
// that does not follow them; here the console gets its own UTF-16
// characters, and the colours either as escape sequences, where the
// console follows them, or as console attributes.
#pragma once

#include <memory>
#include <string>

#include "view/palette.h"
#include "view/screen.h"

class ConsoleSink {
 public:
  // How the rows reach the console.
  enum class Path {
    kVirtualTerminal,  // the terminal's lines, escape sequences and all, in UTF-16
    kAttributes,       // runs of cells in one console attribute each
  };

  // Which path to take. kFind turns on the console's virtual-terminal
  // processing and takes the first path when the console then follows a
  // sequence (some consoles take the mode and still show sequences as
  // text); the other two take their path whatever the console does.
  enum class Choice { kFind, kVirtualTerminal, kAttributes };

  // Starts writing to `console` (a HANDLE) when it is a console screen
  // buffer, with its output processed (LF ends a line). nullptr when it is
  // not one (a file, a pipe, NUL): then nothing about it is changed.
  static std::unique_ptr<ConsoleSink> Start(void* console, BackgroundMode mode,
                                            Choice choice = Choice::kFind);
  // The same on the process's standard output.
  static std::unique_ptr<ConsoleSink> StartOnStandardOutput(BackgroundMode mode);

  ConsoleSink(const ConsoleSink&) = delete;
  ConsoleSink& operator=(const ConsoleSink&) = delete;
  ~ConsoleSink();  // Finish(), unless it was called

  Path path() const { return path_; }

  // Writes `row` as one line of the console, from the cursor. A row that
  // fills the console's width to its edge takes exactly that line. False
  // when the console refused a call (LastErrorText says why).
  bool WriteRow(const Row& row);

  // Writes what is still held and gives the console back the mode and the
  // colours it had. They are given back as well when the program exits
  // early and on Ctrl-C or Ctrl-Break.
  bool Finish();

  // Windows' text for the last failure of the calling thread.
  static std::string LastErrorText();

 private:
  ConsoleSink(void* console, BackgroundMode mode, Path path);
  bool Write(const std::u16string& text);
  bool Flush();

  void* console_;
  BackgroundMode mode_;
  Path path_;
  bool finished_ = false;
  std::u16string held_;  // the virtual-terminal path's lines not yet written
};
