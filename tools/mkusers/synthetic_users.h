// Synthetic users for tests and the benchmark: the same seed always gives
// the same users, on every host. Birthdays fall on every day of the chosen
// months (02/29 included) with equal chance; names are made of a first and
// a last name from small tables, aliases carry the user's number.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "mkusers/user_entry.h"

struct SyntheticUsers {
  std::uint64_t state;
  std::vector<int> days;  // the days of the year (0 = 01/01) birthdays fall on
};

// Starts a sequence of users for `seed` with birthdays in `months` (bit 0
// is January). REQUIRES: at least one month.
SyntheticUsers StartSyntheticUsers(std::uint64_t seed, std::bitset<12> months);

// The next user; `number` (from 1) goes into the alias, e.g. "Skipper42".
UserEntry NextSyntheticUser(SyntheticUsers& users, std::uint64_t number);
