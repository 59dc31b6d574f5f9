#include "platform/core/JsonQuote.h"

#include <gtest/gtest.h>

#include <string>

// Every JSON file and dump the game writes quotes its strings here; a name
// or a text with stray bytes must still give valid UTF-8.
TEST(JsonQuoteTest, EscapesWhatJsonRequiresAndKeepsOnlyValidUtf8)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"é🎨", "\"é🎨\""},
        {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(JsonQuote(c.in), c.out);
    }
}
