/*
 * Checks that pending notifications written as JSON read back equal, that JSON laid out
 * differently is accepted with defaults for absent fields, and that malformed input yields no
 * result and an error text. The tests work on strings in memory, and Reminder supplies the entries
 * for the round trip.
 */
#include "platform/services/NotificationJson.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

PendingNotification Reminder(std::string title, std::string message)
{
    PendingNotification n;
    n.title = std::move(title);
    n.message = std::move(message);
    n.delaySeconds = 86400.25;
    // A third has no exact binary form, so this value needs the full digits of a double; text
    // rounded to fewer would read back unequal.
    n.due = 1700000000.0 + 1.0 / 3.0;
    n.smallIcon = NotificationIcon::Star;
    n.smallIconColor = Color(0, 0.6f, 1, 0.3f);
    n.sound = false;
    n.light = false;
    return n;
}

}

TEST(NotificationJsonTest, TrickyTextAndExactNumbersSurviveARoundTrip)
{
    // The space after each hex escape ends it; without one, \x1f would swallow the d and e of
    // "del". The NUL is appended as a char, because a plain literal would stop there.
    std::vector<PendingNotification> written = {
        Reminder("Say \"hi\"", "back\\slash and /slash"),
        Reminder("line\nbreak\ttab\r", std::string("bell\x01 unit\x1f del\x7f nul") + '\0' + "end"),
        Reminder("Zeit für Farben 🎨", "日本語のテキスト"),
        Reminder("", ""),
    };
    std::string text = NotificationJson::Write(written);
    std::string error;
    auto read = NotificationJson::Read(text, error);
    ASSERT_TRUE(read) << error << "\n" << text;
    EXPECT_EQ(*read, written);
    // Four entries on a line each, plus the lines of the two brackets, make 6. A line break left
    // raw inside a text would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << "brackets and one entry a line:\n" << text;
}

TEST(NotificationJsonTest, ReadsJsonFromOtherWritersAndFillsDefaults)
{
    // The escaped pair d83c dfa8 joins to one character: 0x10000 + 0x3c * 0x400 + 0x3a8 = 0x1f3a8,
    // the palette. The key "extra" must be skipped together with its nested values.
    std::string text = " [ {\"message\":\"caf\\u00e9 \\ud83c\\udfa8 \\/\",\"extra\":{\"nested\":[null,1e3]},"
                       "\"title\":\"T\",\"due\":1.7e9,\"smallIconColor\":[1,0,0]} ]\r\n";
    std::string error;
    auto read = NotificationJson::Read(text, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), 1u);
    const PendingNotification& n = read->front();
    EXPECT_EQ(n.title, "T");
    EXPECT_EQ(n.message, "café 🎨 /");
    EXPECT_EQ(n.due, 1.7e9);
    EXPECT_EQ(n.smallIconColor, Color(1, 0, 0, 1));
    EXPECT_EQ(n.smallIcon, NotificationIcon::Bell);
    EXPECT_TRUE(n.sound && n.vibrate && n.light && n.largeIconIsAppIcon);
}

TEST(NotificationJsonTest, RejectsWhatIsNotTheFormat)
{
    // Holds the required fields without braces, so a case can append one bad field and fail for
    // that alone.
    const std::string entry = R"("title": "t", "message": "m", "due": 5)";
    const std::string cases[] = {
        "",
        "   ",
        "{}",
        "[1]",
        "[{" + entry + "},]",
        "[{" + entry + "}] x",
        "[{" + entry + "}",
        R"([{"title": "t", "message": "m"}])",
        R"([{"title": 1, "message": "m", "due": 5}])",
        R"([{"title": "t", "message": "m", "due": "5"}])",
        R"([{"title": "t", "message": "m", "due": 05}])",
        R"([{"title": "t", "message": "m", "due": 1e999}])",
        R"([{"title": "t", "message": "m", "due": -}])",
        "[{" + entry + R"(, "smallIcon": 6}])",
        "[{" + entry + R"(, "smallIcon": 2.5}])",
        "[{" + entry + R"(, "smallIconColor": [1, 0]}])",
        "[{" + entry + R"(, "smallIconColor": [1, 0, "0"]}])",
        "[{" + entry + R"(, "sound": 1}])",
        R"([{"title": "a
b", "message": "m", "due": 5}])",
        R"([{"title": "\ud83c", "message": "m", "due": 5}])",
        R"([{"title": "\udfa8", "message": "m", "due": 5}])",
        R"([{"title": "\x41", "message": "m", "due": 5}])",
        R"([{"title": "\u00g0", "message": "m", "due": 5}])",
        R"([{"title": "t", "message": "m", "due": tru}])",
        // Deep nesting in an ignored key would exhaust the stack if followed.
        "[{" + entry + R"(, "extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(NotificationJson::Read(text, error));
        EXPECT_FALSE(error.empty());
    }
}
