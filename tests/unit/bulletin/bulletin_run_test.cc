/*
 * Checks that PlanBulletin hands the settings, the date texts and the edition on to the two halves
 * of its plan, one for the scan and one for the bulletin's wording. The day text and the
 * whole-month switch go to both halves, so each is checked twice. No file is opened and no list
 * filled; the plan is only built and compared field by field.
 */
#include "bulletin/bulletin_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "userfile/user_record_layout.h"

namespace {

// Every setting and every date text goes where the scan and the bulletin
// look for it; the switches are set one at a time, so that two of them
// swapped cannot pass.
TEST(PlanBulletinTest, EachSettingAndDateTextReachesItsPlace) {
  const ScanEdition edition{&kLayout5xx, "candles5", "candles10"};
  // Month and day differ, so a plan that mixed up the two number texts would fail.
  const TodayDate today{Text("05"), Text("09"), Text("1996"), Text("May"), Text("Thursday")};
  const struct {
    bool use_alias;
    bool month_section;
    // The first row, with all three off, catches a switch that is stuck on.
    bool whole_month;
  } cases[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    Settings settings;
    settings.bulletin_path = Text("C:\\BBS\\TXT\\BDAY.ANS");
    settings.main_dir = Text("C:\\BBS\\");
    settings.colour_flag = Text("Y");
    settings.board_name = Text("Lakeside BBS");
    settings.today_trailer = Text("Happy birthday!");
    settings.min_level = 12;
    settings.use_alias = c.use_alias;
    settings.month_section = c.month_section;
    settings.whole_month = c.whole_month;
    const BulletinPlan plan = PlanBulletin(settings, today, edition);
    const std::string shown = ::testing::PrintToString(
        std::vector<bool>{c.use_alias, c.month_section, c.whole_month});

    // Compares addresses: the plan points to the caller's edition and holds no copy, so the
    // edition has to outlive the plan.
    EXPECT_EQ(plan.scan.edition, &edition) << shown;
    EXPECT_EQ(plan.scan.main_dir.view(), "C:\\BBS\\") << shown;
    EXPECT_EQ(plan.scan.use_alias, c.use_alias) << shown;
    EXPECT_EQ(plan.scan.min_level, 12) << shown;
    EXPECT_EQ(plan.scan.whole_month, c.whole_month) << shown;
    EXPECT_EQ(plan.scan.month_text.view(), "05") << shown;
    EXPECT_EQ(plan.scan.day_text.view(), "09") << shown;

    EXPECT_EQ(plan.wording.month_name.view(), "May") << shown;
    EXPECT_EQ(plan.wording.day_text.view(), "09") << shown;
    EXPECT_EQ(plan.wording.year_text.view(), "1996") << shown;
    EXPECT_EQ(plan.wording.weekday_name.view(), "Thursday") << shown;
    EXPECT_EQ(plan.wording.board_name.view(), "Lakeside BBS") << shown;
    EXPECT_EQ(plan.wording.today_trailer.view(), "Happy birthday!") << shown;
    EXPECT_EQ(plan.wording.month_section, c.month_section) << shown;
    EXPECT_EQ(plan.wording.whole_month, c.whole_month) << shown;
  }
}

}  // namespace
