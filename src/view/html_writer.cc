/*
 * Turns screens of coloured cells into HTML by appending to a string that the caller owns.
 * Neighbouring cells of equal colours share one span, and each cell's byte is turned from code
 * page 437 into a Unicode character, then escaped. WriteHtml loops over the same append functions
 * that a row-at-a-time caller uses, so both routes build the same page. No state is kept between
 * calls, so balanced tags depend on the order of the calls.
 */
#include "view/html_writer.h"

#include <cstdio>

#include "text/cp437.h"
#include "view/palette.h"

namespace {

// Ends inside the open style element; AppendStyles adds the colour rules before closing it.
constexpr char kHead[] =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Bulletin preview</title>\n"
    "<style>\n"
    "html, body { margin: 0; padding: 0; background: #000000; }\n"
    "body { padding: 16px; }\n"
    "pre.screen, hr { width: 80ch;\n"
    "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace;\n"
    "  font-size: 16px; line-height: 20px; }\n"
    "pre.screen { margin: 0; padding: 0; overflow: hidden; font-kerning: none;\n"
    "  font-variant-ligatures: none; color: #AAAAAA; background: #000000; }\n"
    "pre.screen span { display: inline-block; vertical-align: top; height: 20px; }\n"
    "hr { margin: 10px 0; border: 0; border-top: 1px dashed #555555; }\n"
    "pre.screen span.k { animation: blink 1s step-end infinite; }\n"
    "@keyframes blink { 50% { color: transparent; } }\n";

constexpr char kTail[] = "</body>\n</html>\n";

// The parser drops the line end right after <pre>; this one keeps an empty
// first row.
constexpr char kScreenOpen[] = "<pre class=\"screen\">\n";
constexpr char kScreenClose[] = "</pre>\n";

// The style rules and the row spans both take their class digit from here, so the names match in
// case.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// One rule for each of the 16 colours: ".f0 { color: #000000; }" for the
// class "f" and the property "color".
void AppendColourRules(std::string& out, char class_letter, const char* property) {
  for (std::uint8_t i = 0; i < 16; ++i) {
    out += '.';
    out += class_letter;
    out += kHexDigits[i];
    out += " { ";
    out += property;
    out += ": ";
    out += PaletteHex(i);
    out += "; }\n";
  }
}

void AppendStyles(std::string& out) {
  out += kHead;
  AppendColourRules(out, 'f', "color");
  AppendColourRules(out, 'b', "background-color");
  out += "</style>\n</head>\n<body>\n";
}

void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return;
  }
  // Room for eight hexadecimal digits with "&#x", ";" and the NUL, 13 bytes in all; U+2588 gives
  // "&#x2588;".
  char reference[16];
  std::snprintf(reference, sizeof reference, "&#x%04X;", static_cast<unsigned>(c));
  out += reference;
}

}  // namespace

void AppendHtmlRow(std::string& out, const Row& row, BackgroundMode mode) {
  std::size_t i = 0;
  while (i < row.size()) {
    Colours colours = row[i].colours;
    // The pre element's own style already gives these colours. The test is on the stored colours,
    // so 7 on 8 still gets a span in blink mode: it shows on black but needs the "k" class.
    bool plain = colours == kScreenColours;
    if (!plain) {
      out += "<span class=\"f";
      out += kHexDigits[colours.foreground];
      out += " b";
      out += kHexDigits[ShownBackground(colours, mode)];
      if (Blinks(colours, mode)) out += " k";
      out += "\">";
    }
    // Moves the outer loop's index. The first cell always equals `colours`, so each pass takes at
    // least one cell.
    for (; i < row.size() && row[i].colours == colours; ++i) {
      AppendEscaped(out, Cp437ToUnicode(row[i].byte));
    }
    if (!plain) out += "</span>";
  }
  // Inside pre the newline is the row break, so an empty row is just this character.
  out += '\n';
}

void AppendHtmlStart(std::string& out) {
  AppendStyles(out);
  out += kScreenOpen;
}

void AppendHtmlScreenBreak(std::string& out) {
  out += kScreenClose;
  out += "<hr>\n";
  out += kScreenOpen;
}

void AppendHtmlEnd(std::string& out) {
  out += kScreenClose;
  out += kTail;
}

std::string WriteHtml(const std::vector<Screen>& screens, BackgroundMode mode) {
  std::string out;
  AppendHtmlStart(out);
  for (std::size_t s = 0; s < screens.size(); ++s) {
    // Breaks go between screens only: three screens give two rules.
    if (s > 0) AppendHtmlScreenBreak(out);
    for (const Row& row : screens[s].rows) AppendHtmlRow(out, row, mode);
  }
  AppendHtmlEnd(out);
  return out;
}
