/*
 * Turns the birthday lists and the wording into the bulletin's lines in a fixed order: heading,
 * today's names, the month's days when asked for, footer. The section writers build each line from
 * pieces, and the lines end in one outlet, an open file or a callback. Lists are released as they
 * are written, so a set of lists gives one bulletin. In a run to the file, SetUpColours comes
 * before the lists are filled, because it clears their counts.
 */
#include "bulletin/bulletin_layout.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "text/program_version.h"
#include "dos/console.h"
#include "text/text_helpers.h"

namespace {

// CP437's horizontal line; the value is above 127, hence the cast to a char that may be signed.
constexpr char kHorizontalLine = static_cast<char>(0xC4);
constexpr std::size_t kRuleLength = 76;
constexpr std::int16_t kDotLeaderLastColumn = 40;
constexpr char kDayFrameLeft[] = "\xC4\xC4\xC4\xC4\xC4\xC4 ";
constexpr char kDayFrameRight[] = " \xC4\xC4\xC4\xC4\xC4\xC4";
// The blanks laid in front of a name's line at once: as many as a line of
// no visible character gets. A line that needs more (almost nothing, whose
// colour code counts for more than its characters) is made as a Text.
constexpr std::size_t kNameLineBlanks = 40;

Text Rule() {
  Text rule;
  AppendRepeated(rule, kHorizontalLine, static_cast<int>(kRuleLength));
  return rule;
}

// A sink without a file must have its function set, because calling an empty std::function throws.
void Emit(BulletinSink& sink, const Text& line) {
  if (sink.file != nullptr) {
    WriteTextLine(*sink.file, line);
  } else {
    sink.line(line);
  }
}

// Joins `pieces` and writes the line centred, discounting `codes` colour
// codes from its length.
void WriteCentred(BulletinSink& bulletin, const BulletinColours& colours, int codes,
                  std::initializer_list<Text> pieces) {
  Text line;
  for (const Text& piece : pieces) line.Append(piece);
  // `codes` has to match the colour slots among the pieces, a code inside a DotLeader piece
  // included, or the line sits off centre.
  Emit(bulletin, CentreLine(line, static_cast<std::int16_t>(colours.code_width * codes)));
}

// A name's line of a day block: the text colour and the name, centred as
// WriteCentred centres it, each piece cut where a Text of the line would
// cut it. Every name of the month takes this path: the line is made in
// place, the blanks first, and goes to the bulletin with its CR LF in one
// piece.
void WriteCentredName(BulletinSink& bulletin, const BulletinColours& colours,
                      const decltype(NameNode::name)& name) {
  const std::size_t pad = static_cast<std::size_t>(CentrePad(
      colours.text.size() + name.size(), static_cast<std::int16_t>(colours.code_width)));
  if (bulletin.file == nullptr || pad > kNameLineBlanks) {
    Text line;
    AppendRepeated(line, ' ', static_cast<int>(pad));
    line.Append(colours.text);
    line.Append(name);
    Emit(bulletin, line);
    return;
  }
  char line[Text::kCapacity + 2];
  // All 40 blanks are laid whatever the pad, and the code and name overwrite those past it: pad
  // 33, a four-character code and a ten-character name end at 47, and CR LF makes 49 bytes.
  std::memset(line, ' ', kNameLineBlanks);
  std::size_t size = pad;
  // Code and name are each held to the room still left, so size never passes kCapacity and the two
  // extra bytes of `line` stay free for CR LF.
  const std::size_t code = std::min(colours.text.size(), Text::kCapacity - size);
  std::memcpy(line + size, colours.text.data(), code);
  size += code;
  const std::size_t named = std::min(name.size(), Text::kCapacity - size);
  std::memcpy(line + size, name.data(), named);
  size += named;
  line[size++] = '\r';
  line[size++] = '\n';
  WriteTextBytes(*bulletin.file, std::string_view(line, size));
}

void WriteEmpty(BulletinSink& bulletin) { Emit(bulletin, Text()); }

void WriteRule(BulletinSink& bulletin, const BulletinColours& c) {
  WriteCentred(bulletin, c, 1, {c.accent, Rule()});
}

void WriteHeading(BulletinSink& bulletin, const BulletinColours& c, const BulletinWording& w) {
  WriteRule(bulletin, c);
  WriteCentred(bulletin, c, 2, {c.title, "Today's birthdays on ", c.accent, w.board_name});
  WriteCentred(bulletin, c, 1,
               {c.text, w.weekday_name, ", ", w.month_name, " ", w.day_text, ", ", w.year_text});
  WriteRule(bulletin, c);
  WriteEmpty(bulletin);
}

void WriteTodaySection(BulletinSink& bulletin, const BulletinColours& c, const BulletinWording& w,
                       BirthdayLists& lists) {
  if (lists.today_count == 0) {
    WriteCentred(bulletin, c, 4,
                 {c.leader, "-", c.no_party, " no parties today ", c.frown, ":( ", c.leader, "-"});
  } else {
    for (NameNode* node = lists.today; node != nullptr; node = node->next) {
      WriteCentred(bulletin, c, 3,
                   {c.title, DotLeader(node->name, c.leader, '.', kDotLeaderLastColumn), c.text,
                    w.today_trailer});
    }
    FreeList(lists.today);
    WriteEmpty(bulletin);
    WriteCentred(bulletin, c, 2,
                 {c.accent, FormatInt(lists.today_count), c.text, " birthday",
                  Plural(lists.today_count), " today!"});
  }
  WriteEmpty(bulletin);
}

// `list` must not be empty: the day number is cut from its first node's birth text. The ordinal
// ending comes from `day`, so the heading is right only when the list belongs to that day.
void WriteDayBlock(BulletinSink& bulletin, const BulletinColours& c, const BulletinWording& w,
                   std::int16_t day, NameList& list) {
  WriteEmpty(bulletin);
  Text day_digits = StripZero(Slice(list->birth_text, 4, 2));
  WriteCentred(bulletin, c, 3,
               {c.leader, kDayFrameLeft, c.title, w.month_name, " ", day_digits,
                OrdinalSuffix(day), c.leader, kDayFrameRight});
  WriteEmpty(bulletin);
  for (NameNode* node = list; node != nullptr; node = node->next) {
    WriteCentredName(bulletin, c, node->name);
  }
  FreeList(list);
}

void WriteMonthSection(BulletinSink& bulletin, const BulletinColours& c, const BulletinWording& w,
                       BirthdayLists& lists) {
  // The suffix carries the blanks around it, so the sentence reads "no parties left this month" or
  // "no parties this month".
  Text month_suffix = w.whole_month ? Text(" ") : Text(" left ");
  std::int16_t start_day = w.whole_month ? std::int16_t{1} : ParseInt16(w.day_text);
  WriteRule(bulletin, c);
  if (w.whole_month) {
    WriteCentred(bulletin, c, 3,
                 {c.accent, w.month_name, c.title, " birthdays for ", c.accent, w.board_name});
  } else {
    WriteCentred(bulletin, c, 4,
                 {c.title, "Remaining ", c.accent, w.month_name, c.title, " birthdays for ",
                  c.accent, w.board_name});
  }
  WriteRule(bulletin, c);
  if (lists.month_count == 0) {
    WriteEmpty(bulletin);
    WriteCentred(bulletin, c, 4,
                 {c.leader, "-", c.no_party, " no parties", month_suffix, "this month ", c.frown,
                  ":( ", c.leader, "-"});
  } else {
    // The rest of the month includes today: day text "28" starts at 28. A start below 1 is raised
    // to 1, and one past the longest month writes no day block.
    for (int day = start_day < 1 ? 1 : start_day; day <= kDaysInLongestMonth; ++day) {
      if (lists.days[day] != nullptr) {
        WriteDayBlock(bulletin, c, w, static_cast<std::int16_t>(day), lists.days[day]);
      }
    }
    WriteEmpty(bulletin);
    WriteCentred(bulletin, c, 2,
                 {c.accent, FormatInt(lists.month_count), c.text, " birthday",
                  Plural(lists.month_count), month_suffix, "this month!"});
  }
  WriteEmpty(bulletin);
}

void WriteFooter(BulletinSink& bulletin, const BulletinColours& c) {
  WriteRule(bulletin, c);
  WriteCentred(bulletin, c, 1,
               {c.text, "CANDLES v", kVersionText, Text(" ") + kCreditText});
  WriteRule(bulletin, c);
}

}  // namespace

bool ColourOn(const Text& colour_flag) {
  return !colour_flag.empty() && UpperChar(colour_flag.At(1)) == 'Y';
}

BulletinColours ColoursFor(const Text& colour_flag) {
  if (!ColourOn(colour_flag)) return BulletinColours();
  // Filled by position, in the order of the struct's fields. The 8 is the centring weight of a
  // code, not its length, which is 4.
  return {"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D", 8};
}

BulletinColours SetUpColours(const Text& colour_flag, TextFile& bulletin, BirthdayLists& lists) {
  lists.today_count = 0;
  lists.month_count = 0;
  // This line goes straight to the file, uncentred, so a sink fed by DrainListsIntoBulletinLines
  // does not get it.
  if (ColourOn(colour_flag)) WriteTextLine(bulletin, "@CLS@@MOREON@");
  return ColoursFor(colour_flag);
}

void DrainListsIntoBulletinLines(const BulletinColours& colours, const BulletinWording& wording,
                                 BirthdayLists& lists, BulletinSink& sink) {
  WriteHeading(sink, colours, wording);
  WriteTodaySection(sink, colours, wording, lists);
  // With the section off the day lists are not touched, and releasing them is left to the caller.
  if (wording.month_section) WriteMonthSection(sink, colours, wording, lists);
  WriteFooter(sink, colours);
}

void WriteBulletinLines(TextFile& bulletin, const BulletinColours& colours,
                        const BulletinWording& wording, BirthdayLists& lists) {
  ConsoleWriteLineEnd();
  BulletinSink sink;
  sink.file = &bulletin;
  DrainListsIntoBulletinLines(colours, wording, lists, sink);
}

// "@X09Ann" is 7 characters with one code of 4, which leaves 3 columns. A code is discounted
// wherever its characters stand, even inside a name.
int VisibleColumns(const Text& line, const BulletinColours& colours) {
  int columns = static_cast<int>(line.size());
  // With colour off the codes are empty texts, which match without moving `at` on, so the search
  // below would not end.
  if (colours.code_width == 0) return columns;
  for (const Text* code : {&colours.accent, &colours.title, &colours.text, &colours.leader,
                           &colours.no_party, &colours.frown}) {
    for (std::size_t at = line.view().find(code->view()); at != std::string_view::npos;
         at = line.view().find(code->view(), at + code->size())) {
      columns -= static_cast<int>(code->size());
    }
  }
  return columns;
}
