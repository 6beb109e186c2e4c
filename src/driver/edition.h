// The edition a program is built for. Each program links exactly one
// definition of kEdition, from its edition's translation unit; everything
// else is the same compiled code.
#pragma once

#include "userfile/user_record_layout.h"

struct Edition {
  const UserRecordLayout& layout;
  const char* edition_text;  // second banner line, 31 characters
};

extern const Edition kEdition;
