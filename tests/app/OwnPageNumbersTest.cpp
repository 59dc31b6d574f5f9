#include "app/OwnPageNumbers.h"

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>

namespace {

// A hash made of one hex digit repeated.
std::string Hash(char digit) { return std::string(64, digit); }

class OwnPageNumbersTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        Debug::ClearLines();
        Debug::SetEchoToStderr(true);
    }
};

TEST_F(OwnPageNumbersTest, NewPagesTakeTheSmallestFreeNumberFromAThousandAndGoLast)
{
    OwnPageNumbers table;
    EXPECT_EQ(table.Assign(Hash('a')), 1000);
    EXPECT_EQ(table.Assign(Hash('b')), 1001);
    EXPECT_EQ(table.Assign(Hash('c')), 1002);
    EXPECT_EQ(table.Assign(Hash('a')), 1000) << "a page keeps its number";
    table.Remove(Hash('b'));
    // 1001 is free again, but 1003 holds a record of a page gone from the
    // table: it is never handed on.
    EXPECT_EQ(table.Assign(Hash('d'), [](int32_t n) { return n == 1001; }), 1003);
    EXPECT_EQ(table.Assign(Hash('e')), 1001);
    EXPECT_EQ(table.Format(), Hash('a') + ":1000;" + Hash('c') + ":1002;" + Hash('d') + ":1003;" + Hash('e') + ":1001")
        << "in the order the pages were first seen";
}

TEST_F(OwnPageNumbersTest, TheStoredTableReadsBackAsWritten)
{
    auto prefs = PreferenceStore::OpenInMemory();
    OwnPageNumbers table;
    table.Assign(Hash('1'));
    table.Assign(Hash('f'));
    table.Save(*prefs);
    EXPECT_EQ(prefs->GetString(OwnPageNumbers::kKey), Hash('1') + ":1000;" + Hash('f') + ":1001");
    OwnPageNumbers again = OwnPageNumbers::Load(*prefs);
    EXPECT_EQ(again.Entries(), table.Entries());
    EXPECT_EQ(again.NumberOf(Hash('f')), 1001);
    EXPECT_FALSE(again.NumberOf(Hash('2')).has_value());
    EXPECT_TRUE(Debug::Lines().empty());

    // Nothing changed, nothing written.
    prefs->SetString(OwnPageNumbers::kKey, "marker");
    again.Save(*prefs);
    EXPECT_EQ(prefs->GetString(OwnPageNumbers::kKey), "marker");
}

// Pieces that are not a page's hash and a number of its own are dropped
// (the page is numbered again when next seen); the rest stand.
TEST_F(OwnPageNumbersTest, DamagedPiecesAreDroppedWithOneLine)
{
    const std::string good = Hash('a') + ":1000";
    const struct {
        const char* what;
        std::string piece;
    } cases[] = {
        {"empty", ""},
        {"no number", Hash('b')},
        {"empty number", Hash('b') + ":"},
        {"a built-in number", Hash('b') + ":7"},
        {"negative", Hash('b') + ":-1000"},
        {"not decimal", Hash('b') + ":10x0"},
        {"too large", Hash('b') + ":99999999999"},
        {"short hash", "abc:1001"},
        {"upper-case hash", std::string(64, 'B') + ":1001"},
        {"two colons", Hash('b') + ":1001:2"},
        // Read after the good piece, a repeat is what is dropped.
        {"the same page twice", Hash('a') + ":1001"},
        {"the same number twice", Hash('b') + ":1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto prefs = PreferenceStore::OpenInMemory();
        const std::string stored = good + ";" + c.piece;
        prefs->SetString(OwnPageNumbers::kKey, stored);
        Debug::ClearLines();
        OwnPageNumbers table = OwnPageNumbers::Load(*prefs);
        EXPECT_EQ(table.Entries(), (std::vector<OwnPageNumbers::Entry> {{Hash('a'), 1000}})) << stored;
        EXPECT_EQ(Debug::Lines().size(), 1u) << stored;
        table.Save(*prefs);
        EXPECT_EQ(prefs->GetString(OwnPageNumbers::kKey), good) << "written back without the damaged piece";
    }
}

} // namespace
