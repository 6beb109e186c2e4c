// The bulletin run: backup and creation of the bulletin, colours, the scan
// of the user file, and the bulletin's text.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// Returns once the bulletin is written and closed; every failure and the
// abort by key end the process inside the run.
void MakeBulletin(Text month_text, Text day_text, Text year_text, Text month_name,
                  Text weekday_name, Text bulletin_path, Text main_dir, Text colour_flag,
                  Text board_name, Text today_trailer, std::int16_t min_level, bool use_alias,
                  bool month_section, bool whole_month);
