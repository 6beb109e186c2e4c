// Turns a user into the bytes of one user record of an edition. Every byte
// that the programs do not read is 0, so a record is exactly its four
// fields: each text followed by NUL bytes to its field's width (no NUL when
// the text fills the field), the level as 16 bits, low byte first.
#pragma once

#include <vector>

#include "mkusers/user_entry.h"
#include "userfile/user_record_layout.h"

// Returns `layout.record_size_bytes` bytes. REQUIRES: the texts fit their
// fields (ParseUserList and the generator see to it).
std::vector<unsigned char> EncodeUserRecord(const UserEntry& user, const UserRecordLayout& layout);
