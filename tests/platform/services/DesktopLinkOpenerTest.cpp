/*
 * Checks which links the desktop opener accepts, what it writes to its log and which web address a
 * store link turns into. The fixture gives each test an empty directory with a log path and an
 * empty list of debug messages. Opened links are then read back from the log, and refusals from
 * the debug messages. Openers here only log, so a link's whole effect can be seen in these two
 * places.
 */
#include "platform/services/DesktopLinkOpener.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DesktopLinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cm-links-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, since a log found here
        // would be taken for this test's own.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_log = m_dir / "opened-urls.log";
        // Debug settings and lines are shared by the whole process. Tests count the lines, so each
        // starts from none, and TearDown turns the echo back on for others.
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        Debug::SetEchoToStderr(true);
        fs::remove_all(m_dir);
    }

    // Never launches: these tests must not start a browser.
    DesktopLinkOpener Opener() const { return DesktopLinkOpener(m_log.string(), DesktopLinkOpener::Launch::LogOnly); }

    // A log that was never created gives an empty list, because reading from a stream that failed
    // to open stops at once. A link written with a line break inside would show up as two entries.
    std::vector<std::string> LoggedLines() const
    {
        std::vector<std::string> lines;
        std::ifstream file(m_log);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_dir;
    fs::path m_log;
};

// The link is a std::string and not a C string so that it can contain a zero byte.
struct SchemeCase {
    std::string url;
    bool accepted;
};

// GoogleTest finds this function through the namespace of SchemeCase, so the two must stay in the
// same one. PrintToString escapes control characters, which keeps such links readable in test
// output.
void PrintTo(const SchemeCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.url) << (c.accepted ? " accepted" : " refused");
}

class DesktopLinkOpenerSchemeTest : public DesktopLinkOpenerTest, public ::testing::WithParamInterface<SchemeCase> {
};

}

TEST_P(DesktopLinkOpenerSchemeTest, OnlyWebAndStoreLinksOnOneLineAreOpened)
{
    const SchemeCase& c = GetParam();
    // The check is tested on its own and then again through Open, so both must agree on each link.
    EXPECT_EQ(DesktopLinkOpener::IsAccepted(c.url), c.accepted);

    Opener().Open(c.url);
    if (c.accepted) {
        EXPECT_EQ(LoggedLines(), std::vector<std::string>{c.url});
        EXPECT_TRUE(Debug::Lines().empty());
    } else {
        EXPECT_TRUE(LoggedLines().empty());
        // A refused link leaves exactly one message and nothing in the log. The assertion also
        // guards the index on the next line.
        ASSERT_EQ(Debug::Lines().size(), 1u);
        EXPECT_EQ(Debug::Lines()[0].find('\n'), std::string::npos) << "the refusal stays one log line";
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopLinkOpener, DesktopLinkOpenerSchemeTest,
                         ::testing::Values(SchemeCase{"http://example.com", true},
                                           SchemeCase{"https://example.com/page?a=1&b=two#top", true},
                                           SchemeCase{"HTTPS://EXAMPLE.COM", true},
                                           SchemeCase{"market://details?id=com.example.colours", true},
                                           SchemeCase{"Market://details?id=X", true},
                                           SchemeCase{"https://example.com/a b", true},
                                           SchemeCase{"", false},
                                           SchemeCase{"example.com", false},
                                           SchemeCase{"ftp://example.com", false},
                                           SchemeCase{"file:///etc/passwd", false},
                                           SchemeCase{"javascript:alert(1)", false},
                                           SchemeCase{"mailto:parent@example.com", false},
                                           SchemeCase{"intent://details?id=x", false},
                                           SchemeCase{"httpx://example.com", false},
                                           SchemeCase{" https://example.com", false},
                                           SchemeCase{"https:example.com", false},
                                           SchemeCase{"https://", false},
                                           SchemeCase{"https://example.com\nhttps://evil.example", false},
                                           SchemeCase{"https://example.com\r", false},
                                           SchemeCase{"https://example.com\t", false},
                                           SchemeCase{"https://example.com\x7f", false},
                                           SchemeCase{"https://example.com\xC2\x85next", false},
                                           SchemeCase{"https://example.com\xE2\x80\xA8next", false},
                                           SchemeCase{std::string("https://example.com\0x", 21), false}));

TEST_F(DesktopLinkOpenerTest, LogKeepsAcceptedLinksInOrderAcrossLaunches)
{
    {
        // The block ends this opener's life before the next one is made, as a restart would. The
        // later opener must append to the log and not start it afresh, and the refused ftp link
        // leaves no gap.
        DesktopLinkOpener opener = Opener();
        opener.Open("https://example.com/privacy");
        opener.Open("ftp://example.com");
        opener.Open("market://details?id=com.example.colours");
    }
    Opener().Open("http://example.com/more");

    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"https://example.com/privacy", "market://details?id=com.example.colours",
                                                       "http://example.com/more"}));
}

TEST_F(DesktopLinkOpenerTest, UnwritableLogIsReportedOnce)
{
    // A directory in the log's place makes opening it for writing fail. Two links are opened but
    // one message is expected, so the same opener must not repeat the complaint.
    fs::create_directories(m_log);
    DesktopLinkOpener opener = Opener();
    opener.Open("https://example.com/1");
    opener.Open("https://example.com/2");
    EXPECT_EQ(Debug::Lines().size(), 1u);
}

TEST(DesktopLinkOpenerAddressTest, MarketLinksBecomeTheStoreWebPage)
{
    struct Case {
        std::string url;
        std::string address;
    };
    const Case cases[] = {
        {"market://details?id=com.example.colours", "https://play.google.com/store/apps/details?id=com.example.colours"},
        {"MARKET://details?id=X", "https://play.google.com/store/apps/details?id=X"},
        {"market://dev?id=123", "https://play.google.com/store/apps/dev?id=123"},
        {"market://search?q=colouring", "https://play.google.com/store/search?q=colouring"},
        {"https://example.com/market://details", "https://example.com/market://details"},
        {"http://market.example.com", "http://market.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DesktopLinkOpener::DesktopAddress(c.url), c.address);
    }
}
