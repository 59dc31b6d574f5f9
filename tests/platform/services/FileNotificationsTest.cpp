/*
 * Checks that scheduled reminders survive in a JSON file from one run to the next, and what
 * happens when the file or a request is bad. Launch stands for starting the app: each call builds
 * a new object on the same path, so what it reports as pending was read from disk. The clock is a
 * field that tests move forward by hand. Problems are counted through the shared debug lines,
 * which are cleared before each test.
 */
#include "platform/services/FileNotifications.h"

#include "platform/core/Log.h"
#include "platform/services/NotificationJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double Day = 24 * 60 * 60;

// Binary mode keeps bytes such as '\r\n' as they are for exact comparison. A missing file reads as
// an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The unnamed stream closes at the end of the statement, so the text is on disk when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

class FileNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path as well as the process id, so no two tests in this
        // fixture share a file.
        m_dir = fs::temp_directory_path()
            / ("cm-notifications-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "notifications.json";
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        Debug::SetEchoToStderr(true);
        fs::remove_all(m_dir);
    }

    // The clock reads m_now through the fixture at each call, so moving the time also affects
    // objects that already exist.
    FileNotifications Launch() { return FileNotifications(m_path.string(), [this] { return m_now; }); }

    static LocalNotification Reminder(double delay)
    {
        LocalNotification n;
        n.title = "The meadow misses you";
        n.message = "Come and colour a picture!";
        n.delaySeconds = delay;
        n.smallIcon = NotificationIcon::Star;
        n.smallIconColor = Color(0, 0.6f, 1, 1);
        return n;
    }

    fs::path m_dir;
    fs::path m_path;
    double m_now = 1700000000;
};

}

TEST_F(FileNotificationsTest, EachLaunchReplacesTheReminderWithOneDueADayLater)
{
    {
        FileNotifications first = Launch();
        EXPECT_TRUE(first.Pending().empty());
        first.CancelAll();
        first.Schedule(Reminder(Day));
    }
    // Three hours later, so that a reminder due a day after the second launch can be told from the
    // first one.
    m_now += 3 * 3600;
    {
        FileNotifications second = Launch();
        ASSERT_EQ(second.Pending().size(), 1u) << "the first launch's reminder survives until cancelled";
        second.CancelAll();
        second.Schedule(Reminder(Day));
    }

    std::vector<PendingNotification> pending = Launch().Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].due, m_now + Day);
    EXPECT_EQ(pending[0].title, "The meadow misses you");
    EXPECT_EQ(pending[0].smallIcon, NotificationIcon::Star);
    EXPECT_EQ(pending[0].smallIconColor, Color(0, 0.6f, 1, 1));

    // Other tools read the file too: whole seconds, no temporary left behind.
    std::string text = ReadFile(m_path);
    // 1700000000 + 10800 for the three hours + 86400 for the day = 1700097200.
    EXPECT_NE(text.find("\"due\": 1700097200,"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(m_dir / "notifications.json.tmp"));
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(FileNotificationsTest, RemindersThatCameDueAreNoLongerPending)
{
    // Two separate launches, so the second has to load the first reminder and add to it without
    // overwriting. After 61 seconds the one due at 60 is past and the other remains.
    Launch().Schedule(Reminder(60));
    LocalNotification later = Reminder(Day);
    later.title = "later";
    Launch().Schedule(later);
    m_now += 61;

    FileNotifications notifications = Launch();
    std::vector<PendingNotification> pending = notifications.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].title, "later");
}

TEST_F(FileNotificationsTest, MalformedFileIsMovedAsideAndTreatedAsEmpty)
{
    // The last entry is well-formed JSON that must still be refused because of its contents.
    const std::string cases[] = {"", "[{\"title\": \"t\"", "\x89PNG\r\n", R"([{"title": "t", "message": "m", "due": 1, "smallIcon": 9}])"};
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        Debug::ClearLines();
        // Removes the copy set aside in the previous round, so the comparison below cannot be met
        // by an old file.
        fs::remove(m_dir / "notifications.json.corrupt");
        WriteFile(m_path, content);

        FileNotifications notifications = Launch();
        EXPECT_TRUE(notifications.Pending().empty());
        ASSERT_EQ(Debug::Lines().size(), 1u);
        EXPECT_NE(Debug::Lines()[0].find("malformed"), std::string::npos) << Debug::Lines()[0];
        EXPECT_FALSE(fs::exists(m_path));
        EXPECT_EQ(ReadFile(m_dir / "notifications.json.corrupt"), content);

        // After the bad file is moved away the path is free again, and the new file holds just
        // this reminder.
        notifications.Schedule(Reminder(Day));
        std::string error;
        auto saved = NotificationJson::Read(ReadFile(m_path), error);
        ASSERT_TRUE(saved) << error;
        EXPECT_EQ(saved->size(), 1u);
    }
}

TEST_F(FileNotificationsTest, UnwritableFolderKeepsRemindersForThisRunAndLogsOnce)
{
    // An ordinary file stands where the folder is needed, so the folder cannot be created and both
    // saves fail. The reminders stay in memory, and the second failure adds no message.
    WriteFile(m_dir / "blocker", "a file where the folder should be");
    FileNotifications notifications((m_dir / "blocker" / "notifications.json").string(), [this] { return m_now; });
    notifications.Schedule(Reminder(Day));
    notifications.Schedule(Reminder(2 * Day));

    EXPECT_EQ(notifications.Pending().size(), 2u);
    EXPECT_EQ(Debug::Lines().size(), 1u);
}

TEST_F(FileNotificationsTest, BrokenRequestsAreRepairedOrRefused)
{
    // Three requests leave two reminders and three messages, one for each repair or refusal. The
    // first survivor is due now and not in the past, and the unknown icon 42 becomes the bell. A
    // reminder due exactly at the current time still counts as pending.
    FileNotifications notifications = Launch();
    LocalNotification notANumber = Reminder(std::nan(""));
    LocalNotification negative = Reminder(-5);
    LocalNotification unknownIcon = Reminder(10);
    unknownIcon.smallIcon = 42;
    notifications.Schedule(notANumber);
    notifications.Schedule(negative);
    notifications.Schedule(unknownIcon);

    std::vector<PendingNotification> pending = Launch().Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].due, m_now);
    EXPECT_EQ(pending[1].smallIcon, NotificationIcon::Bell);
    EXPECT_EQ(Debug::Lines().size(), 3u);
}
