// The one encoder of user records: candles-mkusers writes its files with it,
// and the tests and fuzzers build their boards with it. Every byte that the
// programs do not read is 0, so a record is exactly its four fields: each
// text followed by NUL bytes to its field's width (no NUL when the text
// fills the field), the level as 16 bits, low byte first. The places come
// from userfile/user_record_layout.h.
#pragma once

#include <string>
#include <vector>

#include "mkusers/user_fields.h"
#include "userfile/user_record_layout.h"

// One record of `layout.record_size_bytes` bytes. Each text is copied raw
// (any bytes, NULs included) and cut to its field's width; an empty text
// leaves its field all NULs.
std::string UserRecordBytes(const UserRecordLayout& layout, const UserFields& user);

// The records of `users`, one after the other, with no header or trailer.
std::string UserFileBytes(const UserRecordLayout& layout, const std::vector<UserFields>& users);

// UserRecordBytes as unsigned bytes, for candles-mkusers' file writer.
std::vector<unsigned char> EncodeUserRecord(const UserFields& user,
                                            const UserRecordLayout& layout);
