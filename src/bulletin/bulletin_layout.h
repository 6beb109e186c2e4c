// The bulletin's text: CP437 lines ending in CR LF, each centred for an
// 80-column screen on its visible characters, with the board's colour codes
// when colour is on.
#pragma once

#include <cstdint>
#include <functional>

#include "lists/name_list.h"
#include "dos/text_file.h"
#include "text/short_string.h"

// The six colour slots: four-character codes with colour on, empty with
// colour off.
struct BulletinColours {
  Text accent;     // rules, board name, counts
  Text title;      // heading words, today's names, day headings
  Text text;       // date line, trailers, count words, month names, footer
  Text leader;     // dot leaders, dashes, day-heading frames
  Text no_party;   // "no parties"
  Text frown;      // ":("
  std::int16_t code_width = 0;  // CentreLine's hidden weight per code
};

// What the bulletin says, apart from the names in the lists.
struct BulletinWording {
  Text month_name;
  Text day_text;
  Text year_text;
  Text weekday_name;
  Text board_name;
  Text today_trailer;
  bool month_section = false;
  bool whole_month = false;
};

// Where the bulletin's lines go: the bulletin file, or (file nullptr) a
// function that looks at each line.
struct BulletinSink {
  TextFile* file = nullptr;
  std::function<void(const Text& line)> line;
};

// Colour is on when the flag's first character, upper-cased, is 'Y'.
bool ColourOn(const Text& colour_flag);

// The six slots for the flag: the colour codes, or empty texts.
BulletinColours ColoursFor(const Text& colour_flag);

// Fills the slots for the flag and, with colour on, writes the bulletin's
// first line "@CLS@@MOREON@". Sets both counts to 0.
BulletinColours SetUpColours(const Text& colour_flag, TextFile& bulletin, BirthdayLists& lists);

// Ends the console's progress line, writes every line of the bulletin from
// the lists and counts, releasing each list once its names are written.
// The file is not closed here.
void WriteBulletinLines(TextFile& bulletin, const BulletinColours& colours,
                        const BulletinWording& wording, BirthdayLists& lists);

// Gives every line of the bulletin, without its line end, to `sink`, from
// the lists and counts, and empties the lists as it goes: each list is
// released once its names are given.
void DrainListsIntoBulletinLines(const BulletinColours& colours, const BulletinWording& wording,
                                 BirthdayLists& lists, BulletinSink& sink);

// The columns a bulletin line takes on the caller's screen: its length
// without the colour codes.
int VisibleColumns(const Text& line, const BulletinColours& colours);
