/*
 * Checks a bulletin's bytes against the text the model predicts, in one pass from front to back.
 * MatchBulletin makes one BulletinMatcher and hands it through the sections in the order they
 * stand in the bulletin; each Line call compares one line and moves the shared position past it.
 * The section functions ignore what Line returns: after the first difference the matcher refuses
 * later calls, so the position and the recorded texts stay those of that line. IsBulletin adds the
 * demand that nothing follows the footer.
 */
#include "expected_bulletin.h"

#include <initializer_list>
#include <string>

#include "text/program_version.h"

namespace run_fuzz {
namespace {

struct Colours {
  std::string_view accent, title, text, leader, no_party, frown;
};

Colours ColoursFor(bool colour) {
  // Without colour every code is an empty view, so the same piece lists serve both forms and the
  // codes simply drop out of the lines.
  if (!colour) return {};
  return {"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D"};
}

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
const std::string kRule(76, '\xC4');
const std::string kDayFrame(6, '\xC4');
const std::string kDots(64, '.');

std::string_view Ordinal(int day) {
  if (day == 1 || day == 21 || day == 31) return "st";
  if (day == 2 || day == 22) return "nd";
  if (day == 3 || day == 23) return "rd";
  // 11, 12 and 13 end up here too, since only the days named above take another suffix.
  return "th";
}

// Reads a bulletin's bytes line by line against the lines the model gives,
// each as the pieces it is joined from, without joining them.
class BulletinMatcher {
 public:
  BulletinMatcher(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  // The next line is `pieces` joined, after the blanks that centre it when
  // `centred`, cut where the whole line would pass 255 characters, then
  // CR LF. After the first line that differs, every call is false.
  bool Line(const char* shows, std::initializer_list<std::string_view> pieces,
            bool centred = true) {
    if (result_.shows != nullptr) return false;
    std::size_t pad = 0;
    if (centred) {
      // The blanks in front beyond those the text itself begins with.
      std::size_t own = 0;
      // Counts the blanks the text itself begins with, across pieces until one holds something
      // else. With 7 blanks in the bytes and a first piece "  Hi", own is 2 and pad is 5, so the
      // piece's two blanks are still compared.
      for (std::string_view piece : pieces) {
        std::size_t lead = piece.find_first_not_of(' ');
        own += lead == std::string_view::npos ? piece.size() : lead;
        if (lead != std::string_view::npos) break;
      }
      std::size_t blanks = BlanksAt(at_);
      pad = blanks >= own ? blanks - own : 0;
    }
    std::size_t room = 255 - pad;
    std::size_t at = at_ + pad;
    for (std::string_view piece : pieces) {
      // Once the room is used up the remaining pieces shrink to nothing and match; with 5 blanks
      // in front, at most 250 characters of text are compared.
      piece = piece.substr(0, room);
      if (bytes_.substr(at, piece.size()) != piece) return Differs(shows, pieces);
      at += piece.size();
      room -= piece.size();
    }
    // At the end of the bytes substr gives fewer than two characters, so a last line without its
    // CR LF counts as a difference.
    if (bytes_.substr(at, 2) != "\r\n") return Differs(shows, pieces);
    at_ = at + 2;
    return true;
  }

  bool Empty() { return Line("an empty line", {}, false); }

  Mismatch Result() const {
    Mismatch result = result_;
    result.end = at_;
    return result;
  }

 private:
  std::size_t BlanksAt(std::size_t at) const {
    std::size_t end = bytes_.find_first_not_of(' ', at);
    return (end == std::string_view::npos ? bytes_.size() : end) - at;
  }

  bool Differs(const char* shows, std::initializer_list<std::string_view> pieces) {
    result_.shows = shows;
    // The expected text is joined uncut and without centring blanks, while got keeps the blanks it
    // was found with, so the two can differ in more than the place that failed.
    for (std::string_view piece : pieces) result_.expected.append(piece);
    std::string_view rest = bytes_.substr(at_);
    result_.got = std::string(rest.substr(0, rest.find("\r\n")));
    return false;
  }

  std::string_view bytes_;
  std::size_t at_;
  Mismatch result_;
};

std::string_view Plural(int count) { return count == 1 ? "" : "s"; }

// The heading, today's names and their count.
void MatchHeadingAndToday(BulletinMatcher& m, const RunInput& in, const Colours& c,
                          const ListModel& lists) {
  // The clock must hold a month from 1 to 12 and a weekday from 0 to 6, as both index the name
  // tables directly.
  std::string_view month = kMonthNames[in.clock.month - 1];
  // The pieces are views, so the numbers' texts are kept in locals that outlive the Line calls.
  std::string day = TwoDigits(in.clock.day);
  std::string year = std::to_string(in.clock.year);
  m.Line("the heading's rule", {c.accent, kRule});
  m.Line("the heading", {c.title, "Today's birthdays on ", c.accent, in.board_name});
  m.Line("the date line",
         {c.text, kWeekdayNames[in.clock.weekday], ", ", month, " ", day, ", ", year});
  m.Line("the heading's rule", {c.accent, kRule});
  m.Empty();
  if (lists.today.empty()) {
    m.Line("no birthday today",
           {c.leader, "-", c.no_party, " no parties today ", c.frown, ":( ", c.leader, "-"});
  } else {
    for (const Listed& listed : lists.today) {
      // Name and dots together fill 41 characters: a name of 10 is followed by 31 dots.
      std::string_view dots = std::string_view(kDots).substr(0, 41 - listed.name.size());
      for (int copy = 0; copy < listed.count; ++copy) {
        m.Line("one of today's names, in the list's order",
               {c.title, listed.name, c.leader, dots, c.text, in.trailer});
      }
    }
    m.Empty();
    std::string count = std::to_string(lists.today_count);
    m.Line("the count of today's names",
           {c.accent, count, c.text, " birthday", Plural(lists.today_count), " today!"});
  }
  m.Empty();
}

// The month section: each day's heading and names, and their count.
void MatchMonth(BulletinMatcher& m, const RunInput& in, const ConfigModel& config, const Colours& c,
                const ListModel& lists) {
  std::string_view month = kMonthNames[in.clock.month - 1];
  // The blanks belong to the word, so the pieces around it need none: "no parties this month" or
  // "no parties left this month".
  std::string_view left = config.whole_month ? " " : " left ";
  m.Line("the month section's rule", {c.accent, kRule});
  if (config.whole_month) {
    m.Line("the month heading",
           {c.accent, month, c.title, " birthdays for ", c.accent, in.board_name});
  } else {
    m.Line("the month heading", {c.title, "Remaining ", c.accent, month, c.title, " birthdays for ",
                                 c.accent, in.board_name});
  }
  m.Line("the month section's rule", {c.accent, kRule});
  if (lists.month_count == 0) {
    m.Empty();
    m.Line("no birthday this month", {c.leader, "-", c.no_party, " no parties", left, "this month ",
                                      c.frown, ":( ", c.leader, "-"});
    m.Empty();
    return;
  }
  for (int day = 1; day <= 31; ++day) {
    const std::vector<Listed>& list = lists.days[static_cast<std::size_t>(day)];
    if (list.empty()) continue;
    // The heading shows the day characters of the first name's birth text.
    std::string_view birth = list.front().birth_text;
    // "03-05-70" gives "05" and then "5"; a text of three characters or fewer gives no digits. The
    // suffix comes from day, not from these digits.
    std::string_view digits = birth.size() > 3 ? birth.substr(3, 2) : std::string_view();
    if (!digits.empty() && digits[0] == '0') digits = digits.substr(1, 1);
    m.Empty();
    m.Line("a day heading", {c.leader, kDayFrame, " ", c.title, month, " ", digits, Ordinal(day),
                             c.leader, " ", kDayFrame});
    m.Empty();
    for (const Listed& listed : list) {
      for (int copy = 0; copy < listed.count; ++copy) {
        m.Line("one of the day's names, in the list's order", {c.text, listed.name});
      }
    }
  }
  m.Empty();
  std::string count = std::to_string(lists.month_count);
  m.Line("the count of this month's names",
         {c.accent, count, c.text, " birthday", Plural(lists.month_count), left, "this month!"});
  m.Empty();
}

}  // namespace

// The start position must not lie past the end of bytes, or substr throws std::out_of_range.
Mismatch MatchBulletin(std::string_view bytes, std::size_t at, const RunInput& in,
                       const ConfigModel& config, const ListModel& lists) {
  BulletinMatcher m(bytes, at);
  Colours c = ColoursFor(config.colour);
  // Matched without centring, so a blank in front of it is a difference.
  if (config.colour) m.Line("the colour codes' first line", {"@CLS@@MOREON@"}, false);
  MatchHeadingAndToday(m, in, c, lists);
  if (config.month_section) MatchMonth(m, in, config, c, lists);
  m.Line("the footer's rule", {c.accent, kRule});
  m.Line("the footer", {c.text, "CANDLES v", kVersionText, " ", kCreditText});
  m.Line("the footer's rule", {c.accent, kRule});
  return m.Result();
}

bool IsBulletin(std::string_view bytes, const RunInput& in, const ConfigModel& config,
                const ListModel& lists) {
  Mismatch m = MatchBulletin(bytes, 0, in, config, lists);
  return m.shows == nullptr && m.end == bytes.size();
}

}  // namespace run_fuzz
