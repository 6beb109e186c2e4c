// Short strings: a length byte and up to N single-byte characters, held by
// value with no heap. Every text of the program is one of these: settings,
// date texts, names from the user file, bulletin lines and console messages.
//
// Assignment between capacities keeps the first characters that fit and drops
// the rest silently; concatenation yields a Text (capacity 255) cut after the
// 255th character. Every byte value, NUL included, is an ordinary character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds at most 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;

  // Only the characters up to the length are ever written or read: a short
  // string is made and copied often, so the unused rest is left alone
  // (except in constant evaluation, which wants every byte defined).
  constexpr ShortString() { ClearForConstantEvaluation(); }

  // From a C string literal or any byte run: keeps the first N bytes.
  constexpr ShortString(const char* text) {
    ClearForConstantEvaluation();
    Assign(text, std::char_traits<char>::length(text));
  }
  constexpr ShortString(std::string_view text) {
    ClearForConstantEvaluation();
    Assign(text.data(), text.size());
  }

  constexpr ShortString(const ShortString& other) {
    ClearForConstantEvaluation();
    Assign(other.data(), other.size());
  }
  constexpr ShortString& operator=(const ShortString& other) {
    if (this != &other) Assign(other.data(), other.size());
    return *this;
  }

  // From a short string of another capacity: keeps the first N characters.
  template <std::size_t M>
  constexpr ShortString(const ShortString<M>& other) {
    ClearForConstantEvaluation();
    Assign(other.data(), other.size());
  }

  // Replaces the contents with the first min(count, N) bytes of `bytes`.
  constexpr void Assign(const char* bytes, std::size_t count) {
    length_ = static_cast<std::uint8_t>(count < N ? count : N);
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < length_; ++i) chars_[i] = bytes[i];
    } else if (length_ > 0) {
      std::memmove(chars_, bytes, length_);
    }
  }

  // Appends as many of `bytes` as still fit; the rest is dropped.
  constexpr void Append(const char* bytes, std::size_t count) {
    std::size_t room = N - length_;
    std::size_t take = count < room ? count : room;
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < take; ++i) chars_[length_ + i] = bytes[i];
    } else if (take > 0) {
      std::memmove(chars_ + length_, bytes, take);
    }
    length_ = static_cast<std::uint8_t>(length_ + take);
  }
  template <std::size_t M>
  constexpr void Append(const ShortString<M>& other) {
    Append(other.data(), other.size());
  }
  constexpr void Append(char c) { Append(&c, 1); }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr const char* data() const { return chars_; }
  constexpr std::string_view view() const { return std::string_view(chars_, length_); }

  // 1-based access, as the program's rules count characters.
  // REQUIRES: 1 <= position <= size().
  constexpr char At(std::size_t position) const { return chars_[position - 1]; }

  // The characters as unsigned bytes, 0-based.
  constexpr unsigned char Byte(std::size_t index) const {
    return static_cast<unsigned char>(chars_[index]);
  }

 private:
  constexpr void ClearForConstantEvaluation() {
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < N; ++i) chars_[i] = 0;
    }
  }

  std::uint8_t length_ = 0;
  char chars_[N];
};

// The capacity that every text has unless a field declares less.
using Text = ShortString<255>;

// a followed by b, cut after the 255th character.
template <std::size_t A, std::size_t B>
constexpr Text operator+(const ShortString<A>& a, const ShortString<B>& b) {
  Text result(a);
  result.Append(b);
  return result;
}
template <std::size_t A>
constexpr Text operator+(const ShortString<A>& a, const char* b) {
  return a + Text(b);
}
template <std::size_t B>
constexpr Text operator+(const char* a, const ShortString<B>& b) {
  return Text(a) + b;
}

// Equality: equal length and equal bytes.
template <std::size_t A, std::size_t B>
constexpr bool operator==(const ShortString<A>& a, const ShortString<B>& b) {
  return a.view() == b.view();
}
template <std::size_t A>
constexpr bool operator==(const ShortString<A>& a, const char* b) {
  return a.view() == std::string_view(b);
}

// ---------------------------------------------------------------------------
// Primitive operations. Positions are 1-based; results have capacity 255.

enum class Order { kLess, kEqual, kGreater };

// Up to `count` characters of `s` from position `start`. A start below 1 is
// taken as 1 (count is not reduced for it); a start past the end or a
// negative count gives the empty text.
//   Slice("ABCDE", 4, 5) -> "DE";  Slice("ABC", 0, 2) -> "AB"
Text Slice(const Text& s, std::int16_t start, std::int16_t count);

// Byte-wise comparison as unsigned values, then by length; no case folding.
//   CompareBytes("Smith", "Smithson") -> kLess;  CompareBytes("smith", "Smith") -> kGreater
Order CompareBytes(std::string_view a, std::string_view b);

// Decimal text of `value`: no leading zeros or blanks, '-' for negatives.
//   FormatInt(-5) -> "-5";  FormatInt(0) -> "0"
Text FormatInt(std::int32_t value);

// Result of ParseInt: the value (0 on error) and the 1-based position at
// which reading stopped (0 when the text parsed).
struct ParsedInt {
  std::int32_t value;
  std::int16_t error_position;
};

// Reads leading spaces, an optional sign, then decimal digits or '$' and
// hexadecimal digits, which must run to the end of the text.
//   ParseInt("  12") -> {12, 0};  ParseInt("12 ") -> {0, 3};  ParseInt("$1F") -> {31, 0}
ParsedInt ParseInt(const Text& text);

// The low 16 bits of ParseInt's value as a signed number, the way every
// setting and day number of the program is stored: "40000" -> -25536.
std::int16_t ParseInt16(const Text& text);

// 'a'..'z' become 'A'..'Z'; every other byte is returned unchanged.
char UpperChar(char c);
