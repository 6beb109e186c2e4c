// One user as it goes into a user record: the four fields that the programs
// read. candles-mkusers, the tests and the fuzzers all write records from
// this (user_record_writer.h).
#pragma once

#include <cstdint>
#include <string>

struct UserFields {
  std::string real_name;
  std::string alias;
  std::string birth_date;  // "MM/DD/YY"
  std::int16_t level = 0;
};
