// The list parser and the generator of candles-mkusers call a user a
// UserEntry; it is the record's four fields (user_fields.h).
#pragma once

#include "mkusers/user_fields.h"

using UserEntry = UserFields;
