// The shipped units, checked by systemd's own tools: they are sound, and the timer fires on
// every calendar day in every time zone, those whose clocks change at midnight included.
#include "testing/shell_output.h"
#include "testing/temp_folder.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

namespace dayvane::test {
namespace {

const std::string Units = DAYVANE_UNITS_FOLDER;

// Takes the first OnCalendar= line of the shipped timer. A missing line is recorded as a failure
// with EXPECT, since ASSERT cannot be used in a function that returns a value, and the result is
// then empty.
std::string OnCalendar() {
    const QString timer = QString::fromStdString(ReadBytes(Units + "/dayvane-wallpaper.timer"));
    const auto found = QRegularExpression("\nOnCalendar=([^\n]+)\n").match(timer);
    EXPECT_TRUE(found.hasMatch());
    return found.captured(1).toStdString();
}

TEST(DailyTimer, UnitsAreSoundToSystemd) {
    TempFolder folder;
    std::string service = ReadBytes(Units + "/dayvane-wallpaper.service.in");
    // The 9 is the length of @PROGRAM@. If the template lacks that mark, replace() throws
    // std::out_of_range and the test fails.
    service.replace(service.find("@PROGRAM@"), 9, DAYVANE_WALLPAPER_PROGRAM);
    WriteBytes(folder.Path() / "dayvane-wallpaper.service", service);
    WriteBytes(folder.Path() / "dayvane-wallpaper.timer",
               ReadBytes(Units + "/dayvane-wallpaper.timer"));

    const auto [output, status] =
        ShellOutput("cd '" + folder.Path().string() +
                    "' && systemd-analyze verify --man=no ./dayvane-wallpaper.timer "
                    "./dayvane-wallpaper.service");

    EXPECT_EQ(status, 0) << output;
    // systemd-analyze can warn and still exit with zero, so silence is required too.
    EXPECT_EQ(output, "");
}

struct ZoneCase {
    const char* Name;
    const char* Zone;
    const char* From; // the day before the first day that must get a run
    // How many days in a row after From are checked.
    int Days;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ZoneCase's namespace.
void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.Name;
}

class DailyTimerIn : public testing::TestWithParam<ZoneCase> {};

TEST_P(DailyTimerIn, FiresOnEveryDay) {
    const ZoneCase& c = GetParam();
    // Three elapses are asked for per day, 18 for 6 days: a schedule with two runs a day uses at
    // most 2 on From's own day and 12 after it.
    const auto [output, status] =
        ShellOutput(std::string("TZ=") + c.Zone +
                    " systemd-analyze calendar --iterations=" + std::to_string(3 * c.Days) +
                    " --base-time='" + c.From + " 12:00:00' '" + OnCalendar() + "'");
    ASSERT_EQ(status, 0) << output;

    // A set, so that several runs on one day count once. The dates are the zone's own: lines
    // without one of the two labels are passed over.
    std::set<std::string> days;
    const QRegularExpression elapse(R"((Next elapse|Iter\. #\d+): \w+ (\d{4}-\d\d-\d\d) )");
    for (auto at = elapse.globalMatch(QString::fromStdString(output)); at.hasNext();)
        days.insert(at.next().captured(2).toStdString());
    std::tm day{};
    strptime(c.From, "%Y-%m-%d", &day);
    for (int n = 1; n <= c.Days; ++n) {
        // mktime carries a day past the month's end into the next month: 30 February 2024 becomes
        // 1 March.
        ++day.tm_mday;
        std::mktime(&day);
        char text[11];
        std::strftime(text, sizeof text, "%Y-%m-%d", &day);
        EXPECT_TRUE(days.count(text)) << text << " gets no run in " << c.Zone << ":\n" << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, DailyTimerIn,
                         testing::Values(ZoneCase{"Santiago", "America/Santiago", "2024-09-05", 6},
                                         ZoneCase{"Havana", "America/Havana", "2024-03-07", 6},
                                         ZoneCase{"Beirut", "Asia/Beirut", "2024-03-28", 6},
                                         ZoneCase{"Asuncion", "America/Asuncion", "2024-10-03", 6},
                                         ZoneCase{"Utc", "UTC", "2024-02-26", 6}),
                         [](const testing::TestParamInfo<ZoneCase>& param) {
                             // GoogleTest allows only letters, digits and underscores here, so the
                             // zone, with its slash, would not do.
                             return param.param.Name;
                         });

} // namespace
} // namespace dayvane::test
