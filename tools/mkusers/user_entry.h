// One user as the tool writes it into a user record: the four fields that
// the programs read.
#pragma once

#include <cstdint>
#include <string>

struct UserEntry {
  std::string real_name;
  std::string alias;
  std::string birth_date;  // "MM/DD/YY"
  std::int16_t level = 0;
};
