#include "view/ans_writer.h"

#include <cstring>

#include "view/palette.h"

namespace {

constexpr char kReset[] = "\x1b[0m";
constexpr unsigned char kEndOfFile = 0x1A;

// The SAUCE record's fields: offsets and sizes within its 128 bytes.
// Title (35 characters), author (20), group (20) and date (8, CCYYMMDD)
// follow the identifier; they are written blank.
constexpr std::size_t kSauceIdOffset = 0;         // "SAUCE", then the version "00"
constexpr std::size_t kSauceTitleOffset = 7;
constexpr std::size_t kSauceFileSizeOffset = 90;  // 4 bytes, little-endian
constexpr std::size_t kSauceDataTypeOffset = 94;
constexpr std::size_t kSauceFileTypeOffset = 95;
constexpr std::size_t kSauceWidthOffset = 96;   // TInfo1, 2 bytes
constexpr std::size_t kSauceLinesOffset = 98;   // TInfo2, 2 bytes
constexpr std::size_t kSauceCommentsOffset = 104;
constexpr std::size_t kSauceFlagsOffset = 105;
constexpr std::size_t kSauceFontOffset = 106;   // 22 bytes, NUL-padded

constexpr unsigned char kDataTypeCharacter = 1;
constexpr unsigned char kFileTypeAnsi = 1;
constexpr unsigned char kFlagNoBlink = 0x01;
constexpr char kFontName[] = "IBM VGA";

// True for the bytes that ANSI readers act on instead of showing them (a
// NUL is dropped, TAB moves, SUB ends the file, ESC starts a sequence): the
// cells holding them are written as blanks. CR and LF never reach a cell.
bool IsControlForReaders(unsigned char byte) {
  switch (byte) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D:
    case 0x1A: case 0x1B:
      return true;
    default:
      return false;
  }
}

void AddParameter(std::string& parameters, int value) {
  if (!parameters.empty()) parameters += ';';
  parameters += std::to_string(value);
}

// The parameters that set what differs between `from` and `to`; they are the
// whole change only where neither bright nor blink must go off. Colours 0
// to 7 give the parameters 30-37 and 40-47.
std::string ChangesOnly(AnsAttributes from, AnsAttributes to) {
  std::string parameters;
  if (to.bright && !from.bright) AddParameter(parameters, 1);
  if (to.blink && !from.blink) AddParameter(parameters, 5);
  if (to.foreground != from.foreground) AddParameter(parameters, SgrForeground(to.foreground));
  if (to.background != from.background) AddParameter(parameters, SgrBackground(to.background));
  return parameters;
}

void PutLittleEndian(unsigned char* at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Appends to `out` and counts what was appended as the file's text.
void AppendText(std::string& out, AnsFile& file, std::string_view text) {
  out += text;
  file.bytes += text.size();
}

// The parameters that set `to` from whatever was set before: a reset, then
// what `to` needs beyond light grey on black.
std::string ResetTo(AnsAttributes to) {
  std::string needed = ChangesOnly(AnsAttributes{}, to);
  return needed.empty() ? "0" : "0;" + needed;
}

void ChangeAttributes(std::string& out, AnsFile& file, AnsAttributes to) {
  std::string parameters = file.started ? AnsColourChange(file.attributes, to) : ResetTo(to);
  file.attributes = to;
  file.started = true;
  if (parameters.empty()) return;
  AppendText(out, file, "\x1b[" + parameters + "m");
}

}  // namespace

AnsAttributes AnsAttributesOf(Colours colours) {
  return AnsAttributes{(colours.foreground & 8) != 0, (colours.background & 8) != 0,
                       static_cast<std::uint8_t>(colours.foreground & 7),
                       static_cast<std::uint8_t>(colours.background & 7)};
}

std::string AnsColourChange(AnsAttributes from, AnsAttributes to) {
  if (from == to) return {};
  std::string reset = ResetTo(to);
  if ((from.bright && !to.bright) || (from.blink && !to.blink)) return reset;
  std::string changes = ChangesOnly(from, to);
  return reset.size() < changes.size() ? reset : changes;
}

void AppendAnsRow(std::string& out, const Row& row, AnsFile& file) {
  for (const Cell& cell : row) {
    ChangeAttributes(out, file, AnsAttributesOf(cell.colours));
    out += static_cast<char>(IsControlForReaders(cell.byte) ? ' ' : cell.byte);
    ++file.bytes;
  }
  if (row.size() < kScreenColumns) AppendText(out, file, "\r\n");
  ++file.rows;
}

void AppendAnsEnd(std::string& out, AnsFile& file) {
  if (file.started && file.attributes != AnsAttributes{}) AppendText(out, file, kReset);
  unsigned char record[kSauceRecordBytes] = {};
  std::memcpy(record + kSauceIdOffset, "SAUCE00", 7);
  std::memset(record + kSauceTitleOffset, ' ', kSauceFileSizeOffset - kSauceTitleOffset);
  PutLittleEndian(record + kSauceFileSizeOffset, file.bytes > 0xFFFFFFFFu ? 0 : file.bytes, 4);
  record[kSauceDataTypeOffset] = kDataTypeCharacter;
  record[kSauceFileTypeOffset] = kFileTypeAnsi;
  PutLittleEndian(record + kSauceWidthOffset, kScreenColumns, 2);
  PutLittleEndian(record + kSauceLinesOffset, file.rows > 0xFFFFu ? 0 : file.rows, 2);
  record[kSauceCommentsOffset] = 0;
  record[kSauceFlagsOffset] = file.mode == BackgroundMode::kIce ? kFlagNoBlink : 0;
  std::memcpy(record + kSauceFontOffset, kFontName, sizeof kFontName - 1);
  out += static_cast<char>(kEndOfFile);
  out.append(reinterpret_cast<const char*>(record), sizeof record);
}

std::string WriteAns(const std::vector<Screen>& screens, BackgroundMode mode) {
  std::string out;
  AnsFile file;
  file.mode = mode;
  for (const Screen& screen : screens) {
    for (const Row& row : screen.rows) AppendAnsRow(out, row, file);
  }
  AppendAnsEnd(out, file);
  return out;
}
