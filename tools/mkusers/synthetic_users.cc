/*
 * Makes users by repeated draws from one 64-bit state that every draw advances.
 * StartSyntheticUsers seeds that state and lists the allowed days of the year; NextSyntheticUser
 * then picks names, level, day and year from tables and ranges. Adding or removing a draw changes
 * all the users that follow for a given seed.
 */
#include "mkusers/synthetic_users.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr const char* kFirstNames[] = {
    "Ada",   "Basil", "Carmen", "Dmitri", "Edna",  "Felix", "Greta", "Hugo",
    "Ingrid", "Jasper", "Kira",  "Lionel", "Mabel", "Nestor", "Olive", "Percy",
    "Quinn", "Rosa",  "Silas",  "Thea",   "Ulric", "Vera",  "Wendell", "Xenia",
    "Yusuf", "Zelda"};
constexpr const char* kLastNames[] = {
    "Abbott",  "Bramble", "Crane",  "Dunmore", "Ellery", "Fairweather", "Gosling",
    "Hartley", "Ives",    "Jessop", "Kettle",  "Lark",   "Merriman",    "Nettles",
    "Oakes",   "Pennywhistle", "Quill", "Rook",  "Sparrow", "Thistle", "Upton",
    "Vane",    "Winslow", "Yarrow", "Zeller"};
constexpr const char* kHandles[] = {"Skipper", "Nightowl", "Modem", "Pixel", "Ranger", "Sysop",
                                    "Comet",   "Gadget",   "Lynx",  "Byte",  "Drifter", "Echo"};
// Repeated entries are weights: 10 and 20 each fill two of the nine slots, so each comes up about
// twice as often as 5.
constexpr int kLevels[] = {5, 10, 10, 20, 20, 30, 50, 100, 255};
constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// splitmix64: a small generator whose output is fixed by its definition.
std::uint64_t NextRandom(SyntheticUsers& users) {
  std::uint64_t z = (users.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

template <typename T, std::size_t N>
const T& Pick(SyntheticUsers& users, const T (&table)[N]) {
  return table[NextRandom(users) % N];
}

// Takes a day from 0 to 365 in a 366-day year; a larger one would run past the month table. Day 59
// loses January's 31, leaving 28 with month 1, which prints as 02/29.
std::string BirthDateOfDay(int day_of_year, int year) {
  int month = 0;
  while (day_of_year >= kDaysInMonth[month]) day_of_year -= kDaysInMonth[month++];
  char text[32];  // 8 characters are written
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", month + 1, day_of_year + 1, year % 100);
  return text;
}

}  // namespace

SyntheticUsers StartSyntheticUsers(std::uint64_t seed, std::bitset<12> months) {
  SyntheticUsers users{seed, {}};
  int day_of_year = 0;
  for (int month = 0; month < 12; ++month) {
    // The day count advances through unchosen months too, so February alone gives days 31 to 59.
    for (int day = 0; day < kDaysInMonth[month]; ++day, ++day_of_year) {
      if (months.test(static_cast<std::size_t>(month))) users.days.push_back(day_of_year);
    }
  }
  return users;
}

UserEntry NextSyntheticUser(SyntheticUsers& users, std::uint64_t number) {
  UserEntry user;
  user.real_name = std::string(Pick(users, kFirstNames)) + " " + Pick(users, kLastNames);
  user.alias = std::string(Pick(users, kHandles)) + std::to_string(number);
  // An empty day list would make this a remainder by zero.
  int day_of_year = users.days[NextRandom(users) % users.days.size()];
  int year = 40 + static_cast<int>(NextRandom(users) % 66);  // 1940 to 2005
  user.birth_date = BirthDateOfDay(day_of_year, year);
  user.level = static_cast<std::int16_t>(Pick(users, kLevels));
  return user;
}
