// The screens as one self-contained HTML page: inline CSS, no scripts, no
// external resources.
#pragma once

#include <string>
#include <vector>

#include "view/screen.h"

// The page shows each screen as a block of 80-column monospace text in the
// palette's exact colours on black, the screens parted by a rule (<hr>).
// Every character of the bulletin is escaped: the page itself is ASCII, with
// "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" for the five markup characters
// and "&#xHHHH;" for every character outside printable ASCII. Runs of cells
// in colours other than light grey on black are spans with the classes
// "f" and "b" plus the colour's hexadecimal digit ("f0"-"fF", "b0"-"bF"),
// and "k" for a blinking character (BackgroundMode::kBlink), which a CSS
// animation hides every other half second.
//
// The geometry is fixed so that a browser draws the same picture every time:
// 16 px margin, font size 16 px, line height 20 px, the first font of
// "DejaVu Sans Mono", "Liberation Mono", monospace that is installed.
// REQUIRES: at least one screen, as ShowBulletin gives.
std::string WriteHtml(const std::vector<Screen>& screens,
                      BackgroundMode mode = BackgroundMode::kBlink);

// The same page in pieces, for rows handed on one at a time: the page is
// AppendHtmlStart, then AppendHtmlRow for each row and AppendHtmlScreenBreak
// between two screens, then AppendHtmlEnd.

// Appends the page's head and styles and opens the first screen.
void AppendHtmlStart(std::string& out);

// Appends one row of the open screen.
void AppendHtmlRow(std::string& out, const Row& row, BackgroundMode mode = BackgroundMode::kBlink);

// Closes the open screen, appends the rule and opens the next screen.
void AppendHtmlScreenBreak(std::string& out);

// Closes the last screen and the page.
void AppendHtmlEnd(std::string& out);
