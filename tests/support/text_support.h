// Text operations that only the tests use: the unit tests build inputs and
// expectations with them. They rest on the programs' own primitives
// (CompareBytes, Slice, ShortString).
#pragma once

#include <cstddef>

#include "text/short_string.h"

// CompareBytes on two texts: byte-wise as unsigned values, then by length.
//   CompareText("Smith", "Smithson") -> kLess;  CompareText("smith", "Smith") -> kGreater
Order CompareText(const Text& a, const Text& b);

// The text of length 1 holding `c`.
Text CharText(char c);

// A text of exactly `width` characters (at most 255) holding the bytes of a
// fixed-width record field as they stand, NUL bytes included.
Text FieldText(const unsigned char* field, std::size_t width);

// The part of `text` before its first NUL byte; the whole text without one.
Text CutAtNul(const Text& text);
