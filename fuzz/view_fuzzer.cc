// candles-view on any bytes. The bulletin is drawn whole and a byte at a
// time, which must give the same screens. In both background modes the
// terminal text must be valid UTF-8 with no control character but its own
// colour sequences and line ends, and no line wider than the screen; the
// HTML page must be ASCII with balanced tags, entities only where markup
// characters stood, and one screen block for each screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "require.h"
#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not a valid one (cut short, overlong, a surrogate or beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

// The length of the colour sequence "\x1b[0;FG;BGm" or "\x1b[0m" at the
// start of `text`, or 0.
std::size_t SgrLength(std::string_view text) {
  if (text.substr(0, 4) == "\x1b[0m") return 4;
  if (text.substr(0, 4) != "\x1b[0;") return 0;
  std::size_t end = text.find('m');
  if (end == std::string_view::npos) return 0;
  for (std::size_t i = 4; i < end; ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != ';') return 0;
  }
  return end + 1;
}

// Checks the terminal text of `rows` rows: one line each, a line with
// cells opening with a full colour sequence and closing with the reset.
void CheckTerminalText(std::string_view text, std::size_t rows) {
  std::size_t lines = 0;
  std::size_t columns = 0;
  bool line_start = true;
  bool after_reset = false;
  while (!text.empty()) {
    if (text[0] == '\n') {
      Require(line_start || after_reset);
      ++lines;
      columns = 0;
      line_start = true;
      after_reset = false;
      text.remove_prefix(1);
      continue;
    }
    std::size_t sgr = SgrLength(text);
    if (line_start) Require(sgr > 4);
    line_start = false;
    Require(!after_reset);
    if (sgr > 0) {
      after_reset = sgr == 4;
      text.remove_prefix(sgr);
      continue;
    }
    std::size_t length = Utf8SequenceLength(text);
    Require(length > 0);
    Require(static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F);
    Require(++columns <= kScreenColumns);
    text.remove_prefix(length);
  }
  Require(lines == rows);
}

constexpr std::string_view kVoidElements[] = {"meta", "hr"};

// Checks the page's markup: every element closed in order, the void ones
// never; '&' only as one of the page's entities; ASCII only. Returns the
// number of screen blocks (<pre> elements).
std::size_t CheckHtmlPage(std::string_view page) {
  constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
  Require(page.substr(0, kDoctype.size()) == kDoctype);
  page.remove_prefix(kDoctype.size());
  std::vector<std::string_view> open;
  std::size_t screens = 0;
  while (!page.empty()) {
    Require(static_cast<unsigned char>(page[0]) < 0x80);
    if (page[0] == '&') {
      std::size_t end = page.find(';');
      Require(end != std::string_view::npos);
      std::string_view entity = page.substr(0, end + 1);
      bool named = entity == "&amp;" || entity == "&lt;" || entity == "&gt;" ||
                   entity == "&quot;" || entity == "&#39;";
      bool numeric = entity.size() >= 8 && entity.substr(0, 3) == "&#x";
      for (std::size_t i = 3; numeric && i < end; ++i) {
        char c = entity[i];
        numeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
      }
      Require(named || numeric);
      page.remove_prefix(entity.size());
      continue;
    }
    Require(page[0] != '>');
    if (page[0] != '<') {
      page.remove_prefix(1);
      continue;
    }
    std::size_t end = page.find('>');
    Require(end != std::string_view::npos);
    std::string_view tag = page.substr(1, end - 1);
    Require(tag.find('<') == std::string_view::npos);
    page.remove_prefix(end + 1);
    bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    std::string_view name = tag.substr(0, tag.find(' '));
    Require(!name.empty());
    bool is_void = false;
    for (std::string_view v : kVoidElements) is_void = is_void || name == v;
    if (closing) {
      Require(!is_void && !open.empty() && open.back() == name);
      open.pop_back();
    } else if (!is_void) {
      if (name == "pre") ++screens;
      open.push_back(name);
    }
  }
  Require(open.empty());
  return screens;
}

// The screens the painter hands on for `bulletin` fed one byte at a time.
std::vector<Screen> ShowBytewise(std::string_view bulletin) {
  std::vector<Screen> screens(1);
  ScreenSink sink{[&screens](const Row& row) { screens.back().rows.push_back(row); },
                  [&screens] { screens.emplace_back(); }};
  ScreenPainter painter;
  for (std::size_t i = 0; i < bulletin.size(); ++i) {
    PaintBulletin(painter, bulletin.substr(i, 1), sink);
  }
  FinishBulletin(painter, sink);
  return screens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bulletin(reinterpret_cast<const char*>(data), size);
  std::vector<Screen> screens = ShowBulletin(bulletin);
  Require(!screens.empty());

  std::vector<Screen> bytewise = ShowBytewise(bulletin);
  Require(bytewise.size() == screens.size());
  std::size_t rows = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    Require(bytewise[i].rows == screens[i].rows);
    for (const Row& row : screens[i].rows) Require(row.size() <= kScreenColumns);
    rows += screens[i].rows.size();
  }

  for (BackgroundMode mode : {BackgroundMode::kBlink, BackgroundMode::kIce}) {
    CheckTerminalText(WriteTerminal(screens, mode), rows);
    Require(CheckHtmlPage(WriteHtml(screens, mode)) == screens.size());
  }
  return 0;
}
