// The places of the four fields that the program reads in a board's user
// file, for the two user-file editions. The reader and every tool or test
// that writes user files take the sizes and offsets from here.
#pragma once

#include <cstddef>

struct FieldPlace {
  std::size_t offset;  // bytes from the first byte of the record
  std::size_t width;   // bytes read
};

struct UserRecordLayout {
  std::size_t record_size_bytes;
  FieldPlace real_name;  // characters, NUL-terminated
  FieldPlace alias;      // characters, NUL-terminated
  FieldPlace birth_date; // characters, NUL-terminated: "MM/DD/YY"
  FieldPlace level;      // 16-bit signed integer, low byte first
};

// Edition 5.xx: 256-byte records. The level lies at an odd offset.
inline constexpr UserRecordLayout kLayout5xx{
    256,
    {0, 31},
    {200, 31},
    {91, 9},
    {133, 2},
};

// Edition 10.0: 1024-byte records.
inline constexpr UserRecordLayout kLayout10{
    1024,
    {0, 61},
    {61, 61},
    {355, 9},
    {408, 2},
};
