// The preview on a Windows console: its rows written into console screen
// buffers and read back cell by cell (characters and attributes), by each
// path and by the built candles-view.exe with a console as its standard
// output.
//
// The console is a pseudo console (its host runs without a window) that this
// program attaches to: it starts a copy of itself that only holds the
// console (--hold-console), attaches to that copy's console, and reads and
// drops what the console host draws on its output pipe. Wine's console
// takes the virtual-terminal mode but shows the sequences as text, so there
// the first path's screen holds the sequences as written.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "view/console_cells.h"
#include "view/screen.h"
#include "view/win32/console_sink.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHoldConsole[] = "--hold-console";
constexpr SHORT kWidth = 80;
constexpr SHORT kHeight = 60;

constexpr WORD kWhite = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
constexpr WORD kLightGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kOnBlue = BACKGROUND_BLUE;
constexpr WORD kLightGreen = FOREGROUND_GREEN | FOREGROUND_INTENSITY;
constexpr WORD kYellow = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
// The colours a test's buffer starts with: not the preview's light grey on
// black, so that what is given back can be told from what was written.
constexpr WORD kOwnColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_RED;

// A pseudo console that this process is attached to for the whole suite.
class HeadlessConsole {
 public:
  bool Open(std::string* why) {
    HANDLE input_read, output_write;
    if (!CreatePipe(&input_read, &input_write_, nullptr, 0) ||
        !CreatePipe(&output_read_, &output_write, nullptr, 0)) {
      *why = "CreatePipe failed";
      return false;
    }
    if (FAILED(CreatePseudoConsole(COORD{kWidth, 25}, input_read, output_write, 0, &console_))) {
      *why = "CreatePseudoConsole failed";
      return false;
    }
    CloseHandle(input_read);
    CloseHandle(output_write);
    drain_ = std::thread([this] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(output_read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      }
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                                   sizeof console_, nullptr, nullptr)) {
      *why = "the pseudo console's attribute list failed";
      return false;
    }
    // The standard handles stay this program's own (the test's output).
    HANDLE kept[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                     GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    // Now and then wine cannot make a process, which then ends at once:
    // the holder is started again, at most three times in all.
    bool attached = false;
    for (int attempt = 0; attempt < 3 && !attached; ++attempt) {
      if (!StartHolder(list)) {
        *why = "the console's holder could not be started";
        break;
      }
      // The holder may not have its console yet: tried for up to 30 seconds
      // while it runs.
      for (int i = 0; i < 300 && !attached; ++i) {
        attached = AttachConsole(holder_.dwProcessId);
        if (!attached && WaitForSingleObject(holder_.hProcess, 100) == WAIT_OBJECT_0) break;
      }
      if (!attached) EndHolder();
    }
    SetStdHandle(STD_INPUT_HANDLE, kept[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, kept[1]);
    SetStdHandle(STD_ERROR_HANDLE, kept[2]);
    if (!attached && why->empty()) *why = "AttachConsole failed";
    return attached;
  }

  // Ends the holder. The pseudo console is left to the end of this
  // process, which closes it: freeing or closing it while attached ends
  // the process at once under wine.
  void Close() {
    EndHolder();
    if (drain_.joinable()) drain_.detach();
  }

 private:
  // Starts a copy of this program in the pseudo console, that only holds it.
  bool StartHolder(LPPROC_THREAD_ATTRIBUTE_LIST list) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --hold-console";
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    return CreateProcessW(self, command.data(), nullptr, nullptr, FALSE,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                          &holder_);
  }

  void EndHolder() {
    if (holder_.hProcess == nullptr) return;
    TerminateProcess(holder_.hProcess, 0);
    WaitForSingleObject(holder_.hProcess, 10000);
    CloseHandle(holder_.hProcess);
    CloseHandle(holder_.hThread);
    holder_ = PROCESS_INFORMATION{};
  }

  HPCON console_ = nullptr;
  HANDLE input_write_ = nullptr;
  HANDLE output_read_ = nullptr;
  std::thread drain_;
  std::vector<unsigned char> attributes_;
  PROCESS_INFORMATION holder_{};
};

// One row of a screen buffer as the console holds it.
struct BufferRow {
  std::u16string text;
  std::vector<WORD> attributes;
};

// A cell's character and attribute in a form that gtest prints.
struct Cells {
  std::u16string text;
  std::vector<WORD> attributes;
  friend bool operator==(const Cells&, const Cells&) = default;
};

// Each cell as character/attribute; the cells that repeat the last one to
// the end of the row are counted, not listed.
void PrintTo(const Cells& cells, std::ostream* out) {
  std::size_t shown = cells.text.size();
  while (shown > 1 && cells.text[shown - 2] == cells.text.back() &&
         cells.attributes[shown - 2] == cells.attributes.back()) {
    --shown;
  }
  *out << "{";
  for (std::size_t i = 0; i < shown; ++i) {
    char code[32];
    std::snprintf(code, sizeof code, "%s%04X/%02X", i == 0 ? "" : " ",
                  static_cast<unsigned>(cells.text[i]), static_cast<unsigned>(cells.attributes[i]));
    *out << code;
  }
  if (shown < cells.text.size()) *out << " x" << (cells.text.size() - shown + 1);
  *out << "}";
}

// The cells that runs of text in attributes make, padded with blanks in
// `rest` to the console's width.
Cells Expected(const std::vector<ConsoleRun>& runs, WORD rest) {
  Cells cells;
  for (const ConsoleRun& run : runs) {
    cells.text += run.text;
    cells.attributes.insert(cells.attributes.end(), run.text.size(), run.attribute);
  }
  cells.text.resize(kWidth, u' ');
  cells.attributes.resize(kWidth, rest);
  return cells;
}

// The Windows name of a path of the Linux build tree: wine's drive Z: is
// the Linux root.
std::wstring WindowsPath(const std::string& linux_path) {
  std::wstring path = L"Z:";
  for (char c : linux_path) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

class ViewConsoleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    console_ = new HeadlessConsole;  // kept to the end of the process (see Close)
    if (!console_->Open(&why_)) why_ = "no console: " + why_;
  }
  static void TearDownTestSuite() { console_->Close(); }

  void SetUp() override {
    ASSERT_TRUE(why_.empty()) << why_;
    NewBuffer();
  }

  void TearDown() override { CloseBuffer(); }

  // A fresh screen buffer of kWidth by kHeight blanks in kOwnColours, its
  // output processed and wrapped at the end of a line, the cursor at the
  // top left.
  void NewBuffer() {
    CloseBuffer();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(SetConsoleScreenBufferSize(buffer_, COORD{kWidth, kHeight})) << GetLastError();
    ASSERT_TRUE(SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
    // Blank in the buffer's own colours from the start.
    DWORD filled = 0;
    FillConsoleOutputAttribute(buffer_, kOwnColours, kWidth * kHeight, COORD{0, 0}, &filled);
    ASSERT_TRUE(SetConsoleTextAttribute(buffer_, kOwnColours));
  }

  void CloseBuffer() {
    if (buffer_ != nullptr && buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
    buffer_ = nullptr;
  }

  // Paints `bulletin` and writes its rows through a sink on the buffer.
  ConsoleSink::Path Show(const std::string& bulletin, BackgroundMode mode,
                         ConsoleSink::Choice choice) {
    std::unique_ptr<ConsoleSink> sink = ConsoleSink::Start(buffer_, mode, choice);
    EXPECT_TRUE(sink) << "the buffer is a console";
    if (!sink) return ConsoleSink::Path::kAttributes;
    for (const Screen& screen : ShowBulletin(bulletin)) {
      for (const Row& row : screen.rows) EXPECT_TRUE(sink->WriteRow(row)) << GetLastError();
    }
    EXPECT_TRUE(sink->Finish()) << GetLastError();
    return sink->path();
  }

  Cells Read(SHORT y) const {
    std::vector<CHAR_INFO> cells(kWidth);
    SMALL_RECT region{0, y, kWidth - 1, y};
    Cells row;
    if (!ReadConsoleOutputW(buffer_, cells.data(), COORD{kWidth, 1}, COORD{0, 0}, &region)) {
      ADD_FAILURE() << "ReadConsoleOutputW: " << GetLastError();
      return row;
    }
    for (const CHAR_INFO& cell : cells) {
      row.text += static_cast<char16_t>(cell.Char.UnicodeChar);
      row.attributes.push_back(cell.Attributes);
    }
    // ReadConsoleOutputAttribute reads the same attributes another way.
    std::vector<WORD> attributes(kWidth);
    DWORD got = 0;
    EXPECT_TRUE(ReadConsoleOutputAttribute(buffer_, attributes.data(), kWidth, COORD{0, y}, &got));
    EXPECT_EQ(attributes, row.attributes) << "row " << y;
    return row;
  }

  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    return info.dwCursorPosition;
  }

  DWORD Mode() const {
    DWORD mode = 0;
    GetConsoleMode(buffer_, &mode);
    return mode;
  }

  WORD Colours() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    return info.wAttributes;
  }

  // Runs candles-view.exe on `bulletin` with this test's buffer as its
  // standard output, NUL as its standard input and the file `errors_path`
  // as its standard error; its exit code, and in `errors` what it wrote on
  // standard error. A start that wine could not make is made again, at
  // most three times: such a process ends with exit code 1 before any of
  // the program runs (wine's report of it goes to wine's own standard
  // error), and the program itself never ends so without saying why.
  DWORD RunView(const fs::path& bulletin, const fs::path& errors_path, std::string* errors) {
    const std::wstring program = WindowsPath(CANDLES_VIEW_PATH);
    std::wstring command = L"\"" + program + L"\" \"" + bulletin.wstring() + L"\"";
    DWORD exit_code = 99;
    for (int attempt = 0; attempt < 3; ++attempt) {
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      HANDLE error_file = CreateFileW(errors_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      &inherited, CREATE_ALWAYS, 0, nullptr);
      HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherited,
                                 OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(error_file, INVALID_HANDLE_VALUE);
      EXPECT_NE(input, INVALID_HANDLE_VALUE);
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input;
      startup.hStdOutput = buffer_;
      startup.hStdError = error_file;
      PROCESS_INFORMATION process{};
      bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                    nullptr, nullptr, &startup, &process);
      EXPECT_TRUE(started) << GetLastError();
      if (started) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exit_code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
      }
      CloseHandle(error_file);
      CloseHandle(input);
      std::ifstream in(errors_path, std::ios::binary);
      errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!started || exit_code != 1 || !errors->empty()) break;
    }
    return exit_code;
  }

  static HeadlessConsole* console_;
  static std::string why_;
  HANDLE buffer_ = nullptr;
};

HeadlessConsole* ViewConsoleTest::console_ = nullptr;
std::string ViewConsoleTest::why_;

struct AttributeCase {
  std::string bulletin;
  BackgroundMode mode;
  std::vector<std::vector<ConsoleRun>> rows;  // from the top of the buffer
};

// Each run in its attribute, stated in the console's own bits; the rest of
// every line, and the line ends, in the buffer's own colours.
TEST_F(ViewConsoleTest, AttributesShowTheGlyphsInTheirColours) {
  const AttributeCase cases[] = {
      {"@X1F\xC4\xC4@X0AHi\r\n\r\n\xB3\xDB", BackgroundMode::kBlink,
       {{{kWhite | kOnBlue, u"\u2500\u2500"}, {kLightGreen, u"Hi"}},
        {},
        {{kLightGreen, u"\u2502\u2588"}}}},
      {"\xC9\xCD\xBB \x82\x01\x7F", BackgroundMode::kBlink,
       {{{kLightGrey, u"\u2554\u2550\u2557 \u00E9\u263A\u2302"}}}},
      // A blinking character is steady on its base colour; iCE colour shows
      // the bright background.
      {"@X8Fblink@X1Eon", BackgroundMode::kBlink,
       {{{kWhite, u"blink"}, {kYellow | kOnBlue, u"on"}}}},
      {"@X8Fbright", BackgroundMode::kIce, {{{kWhite | BACKGROUND_INTENSITY, u"bright"}}}},
      // A row of exactly 80 cells takes its line and no more: the CR LF after
      // it leaves one empty row, as the screen has it.
      {std::string(80, 'x') + "\r\nnext", BackgroundMode::kBlink,
       {{{kLightGrey, std::u16string(80, u'x')}}, {}, {{kLightGrey, u"next"}}}},
      {std::string(85, 'y'), BackgroundMode::kBlink,
       {{{kLightGrey, std::u16string(80, u'y')}}, {{kLightGrey, u"yyyyy"}}}},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.bulletin);
    NewBuffer();
    EXPECT_EQ(Show(c.bulletin, c.mode, ConsoleSink::Choice::kAttributes),
              ConsoleSink::Path::kAttributes);
    for (std::size_t y = 0; y < c.rows.size(); ++y) {
      EXPECT_EQ(Read(static_cast<SHORT>(y)), Expected(c.rows[y], kOwnColours)) << "row " << y;
    }
    EXPECT_EQ(Read(static_cast<SHORT>(c.rows.size())), Expected({}, kOwnColours));
    COORD end = Cursor();
    EXPECT_EQ(end.X, 0);
    EXPECT_EQ(end.Y, static_cast<SHORT>(c.rows.size()));
  }
}

// The first path writes the terminal's lines in UTF-16. Where the console
// follows the sequences the cells show their colours; wine's console shows
// them as text, so there the cells hold every unit of the line.
TEST_F(ViewConsoleTest, VirtualTerminalLinesReachTheConsoleInUtf16) {
  ASSERT_EQ(Show("@X1E\xC4\xB3X\r\n\xCD", BackgroundMode::kBlink,
                 ConsoleSink::Choice::kVirtualTerminal),
            ConsoleSink::Path::kVirtualTerminal);
  Cells first = Read(0);
  if (first.text[0] == u'\x1b') {
    EXPECT_EQ(first, Expected({{kOwnColours, u"\x1b[0;93;44m\u2500\u2502X\x1b[0m"}}, kOwnColours));
    EXPECT_EQ(Read(1), Expected({{kOwnColours, u"\x1b[0;93;44m\u2550\x1b[0m"}}, kOwnColours));
  } else {
    EXPECT_EQ(first, Expected({{kYellow | kOnBlue, u"\u2500\u2502X"}}, kOwnColours));
    EXPECT_EQ(Read(1), Expected({{kYellow | kOnBlue, u"\u2550"}}, kOwnColours));
  }
  EXPECT_EQ(Cursor().Y, 2);
}

// Left to find the path, the sink shows the colours whatever the console
// does with sequences, and a sequence it tried leaves no trace: the cells
// under the cursor keep their text and colours, the cursor its place.
TEST_F(ViewConsoleTest, FoundPathShowsColoursAndLeavesNoTrace) {
  DWORD written = 0;
  const wchar_t prompt[] = L"C:\\BBS>candles-view BDAY.ANS\nbelow";
  ASSERT_TRUE(WriteConsoleW(buffer_, prompt, DWORD(std::size(prompt) - 1), &written, nullptr));
  ASSERT_TRUE(SetConsoleCursorPosition(buffer_, COORD{0, 1}));
  const Cells prompt_row = Read(0);
  const Cells below = Read(1);

  Show("", BackgroundMode::kBlink, ConsoleSink::Choice::kFind);
  EXPECT_EQ(Read(0), prompt_row);
  EXPECT_EQ(Read(1), below);
  EXPECT_EQ(Cursor().X, 0);
  EXPECT_EQ(Cursor().Y, 1);

  ASSERT_TRUE(SetConsoleCursorPosition(buffer_, COORD{0, 2}));
  Show("@X1F\xC4@X0AHi\r\n", BackgroundMode::kBlink, ConsoleSink::Choice::kFind);
  EXPECT_EQ(Read(0), prompt_row);
  EXPECT_EQ(Read(1), below);
  EXPECT_EQ(Read(2), Expected({{kWhite | kOnBlue, u"\u2500"}, {kLightGreen, u"Hi"}}, kOwnColours));
  EXPECT_EQ(Cursor().Y, 3);
}

// Every path gives the console back the mode and colours it had.
TEST_F(ViewConsoleTest, TheConsoleGetsItsModeAndColoursBack) {
  for (ConsoleSink::Choice choice : {ConsoleSink::Choice::kFind, ConsoleSink::Choice::kAttributes,
                                     ConsoleSink::Choice::kVirtualTerminal}) {
    SCOPED_TRACE(static_cast<int>(choice));
    NewBuffer();
    const DWORD mode = Mode();
    ASSERT_EQ(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    Show("@X1Fwhite on blue@X8Eblink", BackgroundMode::kBlink, choice);
    EXPECT_EQ(Mode(), mode);
    EXPECT_EQ(Colours(), kOwnColours);
  }
}

// A file or a pipe is no console: no sink, nothing written to it.
TEST_F(ViewConsoleTest, NoSinkOffAConsole) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_FALSE(ConsoleSink::Start(write_end, BackgroundMode::kBlink));
  CloseHandle(write_end);
  char byte;
  DWORD got = 1;
  EXPECT_FALSE(ReadFile(read_end, &byte, 1, &got, nullptr) && got > 0);
  CloseHandle(read_end);

  HANDLE null_device = CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ConsoleSink::Start(null_device, BackgroundMode::kBlink));
  CloseHandle(null_device);
  EXPECT_FALSE(ConsoleSink::Start(INVALID_HANDLE_VALUE, BackgroundMode::kBlink));
}

// candles-view.exe with the console as its standard output: the screen's
// glyphs in their colours, nothing on standard error, and the console's mode
// and colours given back at its end.
TEST_F(ViewConsoleTest, TheProgramShowsTheBulletinOnItsConsole) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  fs::path dir = fs::path(temp) / ("candles-view-console-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "BDAY.ANS", std::ios::binary)
        << "@CLS@@MOREON@\r\n@X1F\xC9\xCD\xBB@X0E Happy birthday \x01\r\n@X8Fend";
  }
  const DWORD mode = Mode();
  std::string errors;
  DWORD exit_code = RunView(dir / "BDAY.ANS", dir / "errors.txt", &errors);
  EXPECT_EQ(exit_code, 0u);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(Read(0), Expected({}, kOwnColours));
  EXPECT_EQ(Read(1), Expected({{kWhite | kOnBlue, u"\u2554\u2550\u2557"},
                               {kYellow, u" Happy birthday \u263A"}},
                              kOwnColours));
  EXPECT_EQ(Read(2), Expected({{kWhite, u"end"}}, kOwnColours));
  EXPECT_EQ(Read(3), Expected({}, kOwnColours));
  EXPECT_EQ(Mode(), mode);
  EXPECT_EQ(Colours(), kOwnColours);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace

// The copy of this program that holds the pseudo console waits until it is
// ended; the tests run in any other.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kHoldConsole) {
    Sleep(INFINITE);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
