/*
 * Runs a key-value store against real SQLite files in a fresh temporary folder and checks what
 * survives closing, locking, damage and a killed process. Most checks follow one path: change
 * values, flush or close, then open the same path again and read, since a getter on the first
 * store could answer from memory. Second SQLite connections play other programs that hold locks,
 * and a replaceable clock moves retries along without waiting. The log is shared by the whole
 * process, so tests clear it just before the step whose messages they count.
 */
#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns an empty string for a file that is missing, which callers use to tell whether a log file
// exists. The result is cut to the bytes really read, in case the file shrank after its size was
// taken.
std::string ReadBytes(const fs::path& path)
{
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error)
        return {};
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a file through a connection of its own, as another program would.
void RunSql(const fs::path& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    // SQLite fills the message only on an error. On success it stays null, which sqlite3_free
    // accepts.
    int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(code, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Looks for a plain substring in the lines logged since the last clear, so a test that expects a
// message to be absent must clear the log first.
bool LogMentions(const std::string& text)
{
    for (const std::string& line : Debug::Lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        // mkdtemp replaces the X letters in place and creates the folder, so the real name is in
        // the pattern only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "prefs.sqlite3").string();
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }

    void TearDown() override
    {
        Debug::SetEchoToStderr(true);
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A fatal assertion needs a function that returns void, so a failed open is only recorded
    // here. Tests that must stop on null assert it again themselves.
    std::unique_ptr<PreferenceStore> OpenStore()
    {
        auto store = PreferenceStore::Open(m_path);
        EXPECT_NE(store, nullptr);
        return store;
    }

    // Finds the main files of stores that were moved aside. Their "-wal" and "-shm" companions are
    // left out, so one damaged store counts once however many files went with it.
    std::vector<fs::path> MovedAsideFiles() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            std::string name = entry.path().filename().string();
            // The length test comes first because size() - 4 would wrap round for a shorter name.
            bool companion = name.size() > 4 && (name.compare(name.size() - 4, 4, "-wal") == 0 || name.compare(name.size() - 4, 4, "-shm") == 0);
            if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && !companion)
                found.push_back(entry.path());
        }
        // Directory order is unspecified, so sorting gives callers a stable list.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(PreferenceStoreTest, ValuesOfEachKindSurviveReopen)
{
    // The length 7 covers "nul", the NUL byte and "key". Without it the string would end after
    // three bytes and become the key "nul", which is checked below to be absent.
    const std::string nulKey("nul\0key", 7);
    // Quotes and semicolons in a key must stay data; a statement built by pasting the key into SQL
    // text would break on this one.
    const std::string oddKey = "it's; DROP TABLE prefs; --";
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        store->SetInt("min", std::numeric_limits<int>::min());
        store->SetInt("max", std::numeric_limits<int>::max());
        store->SetFloat("volume", 0.1f);
        // The smallest negative float would turn into zero if it were rounded or written with too
        // few digits on the way.
        store->SetFloat("tiny", -std::numeric_limits<float>::denorm_min());
        store->SetFloat("far", std::numeric_limits<float>::infinity());
        store->SetString(oddKey, "ÄÖ 🎨 \"quoted\"");
        store->SetString(nulKey, std::string("a\0b", 3));
        store->SetString("", "");
        EXPECT_TRUE(store->HasUnflushedChanges());
        ASSERT_TRUE(store->Flush());
        EXPECT_FALSE(store->HasUnflushedChanges());
        // Not flushed by hand: closing the store must write it.
        store->SetInt("late", 7);
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(store->GetFloat("volume"), 0.1f);
    EXPECT_EQ(store->GetFloat("tiny"), -std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->GetFloat("far"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetString(oddKey), "ÄÖ 🎨 \"quoted\"");
    EXPECT_EQ(store->GetString(nulKey), std::string("a\0b", 3));
    EXPECT_FALSE(store->HasKey("nul"));
    EXPECT_TRUE(store->HasKey(""));
    EXPECT_EQ(store->GetInt("late"), 7);
    // Loading rows from the file must not count as a change, or each start would cause a needless
    // write.
    EXPECT_FALSE(store->HasUnflushedChanges());
    EXPECT_TRUE(MovedAsideFiles().empty());
}

TEST_F(PreferenceStoreTest, EachSetterReplacesTheKindAndOtherGettersGiveDefaults)
{
    // One change to the key "k" and what each getter must then return. A column that holds -1,
    // -1.0f or "none" repeats the default passed by the check, meaning that getter found no value
    // of its kind.
    struct Step {
        const char* name;
        void (*set)(PreferenceStore&);
        int expectedInt;
        float expectedFloat;
        const char* expectedString;
    };
    // The text "7" must not be read as a number, and the final 0 differs from the default -1, so a
    // stored zero cannot be mistaken for a missing value.
    const Step steps[] = {
        { "int", [](PreferenceStore& s) { s.SetInt("k", 3); }, 3, -1.0f, "none" },
        { "float", [](PreferenceStore& s) { s.SetFloat("k", 2.5f); }, -1, 2.5f, "none" },
        { "string", [](PreferenceStore& s) { s.SetString("k", "7"); }, -1, -1.0f, "7" },
        { "int again", [](PreferenceStore& s) { s.SetInt("k", 0); }, 0, -1.0f, "none" },
    };
    auto check = [](const PreferenceStore& store, const Step& step) {
        EXPECT_TRUE(store.HasKey("k"));
        EXPECT_EQ(store.GetInt("k", -1), step.expectedInt);
        EXPECT_EQ(store.GetFloat("k", -1.0f), step.expectedFloat);
        EXPECT_EQ(store.GetString("k", "none"), step.expectedString);
    };

    auto memory = PreferenceStore::OpenInMemory();
    ASSERT_NE(memory, nullptr);
    // The file store is opened anew in each step, while the memory store lives through all of
    // them, so both must replace the kind left by the step before.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        step.set(*store);
        step.set(*memory);
        check(*store, step);
        check(*memory, step);
        ASSERT_TRUE(store->Flush());
        ASSERT_TRUE(memory->Flush());
        // Closes the first store before the next one opens, so the last check reads what the file
        // holds.
        store.reset();
        check(*OpenStore(), step);
    }
    EXPECT_FALSE(memory->HasKey("other"));
    EXPECT_EQ(memory->GetString("other", "fallback"), "fallback");
}

TEST_F(PreferenceStoreTest, DeletesReachTheFile)
{
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        store->SetInt("keep", 1);
        store->SetInt("drop", 2);
        store->SetString("gone", "x");
        ASSERT_TRUE(store->Flush());
        // Both deletes and the new value for "gone" go out in one flush. The later set must win
        // over the earlier delete of the same key.
        store->DeleteKey("drop");
        store->DeleteKey("gone");
        store->SetString("gone", "back");
        EXPECT_FALSE(store->HasKey("drop"));
        ASSERT_TRUE(store->Flush());
    }
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("keep"), 1);
        EXPECT_FALSE(store->HasKey("drop"));
        EXPECT_EQ(store->GetString("gone"), "back");
        // The clearing and the new value share one flush, so the order matters: rows removed after
        // "fresh" was written would take it with them.
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("keep"));
        store->SetInt("fresh", 5);
        ASSERT_TRUE(store->Flush());
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->HasKey("keep"));
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("fresh"), 5);
}

TEST_F(PreferenceStoreTest, RowsWhoseValueDoesNotFitTheirKindAreSkipped)
{
    // The table is made by hand in the shape the store accepts. Its check limits only the kind,
    // and the value column has no type, so SQLite keeps a mismatched value as given. For example,
    // 10000000000 is above the int limit of 2147483647 and 1e300 is above the float limit of about
    // 3.4e38, while the whole number 3 is still a valid float.
    RunSql(m_path,
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'float', "
        "'string')), value NOT NULL);"
        "INSERT INTO prefs VALUES ('good', 'int', 5), ('typedFloat', 'float', 3), ('textInt', 'int', 'five'),"
        " ('hugeInt', 'int', 10000000000), ('realInt', 'int', 1.5), ('textFloat', 'float', 'x'),"
        " ('hugeFloat', 'float', 1e300), ('numberString', 'string', 42), ('blobString', 'string', x'00');");
    std::vector<std::string> bad = { "textInt", "hugeInt", "realInt", "textFloat", "hugeFloat", "numberString", "blobString" };
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("good"), 5);
        EXPECT_EQ(store->GetFloat("typedFloat"), 3.0f);
        for (const std::string& key : bad) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(store->HasKey(key));
            EXPECT_TRUE(LogMentions("'" + key + "'"));
        }
        EXPECT_FALSE(store->HasUnflushedChanges());
        // The store reports this key as absent, yet the delete must still reach the row in the
        // file. The second opening proves it by logging nothing about the key.
        store->DeleteKey("textInt");
        store->SetString("numberString", "42");
        ASSERT_TRUE(store->Flush());
    }
    EXPECT_TRUE(MovedAsideFiles().empty());
    Debug::ClearLines();
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("numberString"), "42");
    EXPECT_FALSE(LogMentions("'textInt'"));
    EXPECT_FALSE(LogMentions("'numberString'"));
    // Rows that were skipped and not changed stay in the file, so they are reported again at the
    // next opening.
    EXPECT_TRUE(LogMentions("'hugeInt'"));
}

// Another program holding the write lock makes every write fail, as a full or
// read-only disk would. Saving pauses without waiting for the lock: the
// failure is logged once, the changes stay pending and are kept in the
// recovery file, and flushes return at once until a retry is due; the first
// retry that succeeds logs once more and removes the recovery file.
TEST_F(PreferenceStoreTest, ALockedStorePausesSavingAndRetriesWhenDue)
{
    // Declared before the store because the clock lambda holds a reference to it, and locals are
    // destroyed in reverse order. The store may still ask for the time while it closes.
    double now = 100;
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetClockForTesting([&] { return now; });
    store->SetInt("stars", 1);
    ASSERT_TRUE(store->Flush());
    EXPECT_FALSE(store->IsSavingPaused());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without having to change a row.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetInt("stars", 2);
    store->SetString("name", "Mia");
    Debug::ClearLines();
    EXPECT_FALSE(store->Flush());
    EXPECT_TRUE(store->IsSavingPaused());
    EXPECT_TRUE(fs::exists(store->RecoveryPath())) << "what could not be written is kept beside the store";
    // A hundred frames of 1/60 second move the clock from 100 to about 101.67, with a flush
    // attempted in each as a game loop would.
    for (int frame = 0; frame < 100; ++frame) {
        now += 1.0 / 60;
        EXPECT_FALSE(store->Flush());
    }
    EXPECT_EQ(Debug::Lines().size(), 1u) << "the failure is logged once, not every frame";
    EXPECT_TRUE(LogMentions("locked"));
    EXPECT_EQ(store->GetInt("stars"), 2);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    now += 0.1;
    // The lock is already gone here, so a false result shows that the clock holds the retry back
    // and not the other connection.
    EXPECT_FALSE(store->Flush()) << "the next retry is not due yet";
    now += 5;
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(store->IsSavingPaused());
    EXPECT_FALSE(store->HasUnflushedChanges());
    EXPECT_FALSE(fs::exists(store->RecoveryPath()));
    // One line for the failure and one for the recovery; the retries and early returns between
    // them add none.
    EXPECT_EQ(Debug::Lines().size(), 2u);
    EXPECT_TRUE(LogMentions("works again"));
    store.reset();
    auto reopened = OpenStore();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("stars"), 2);
    EXPECT_EQ(reopened->GetString("name"), "Mia");
}

// A run that ends while the store is locked leaves its changes in the
// recovery file; the next run that can write merges them over the file's
// older rows and writes them.
TEST_F(PreferenceStoreTest, ChangesARunCouldNotSaveAreMergedByTheNextRun)
{
    {
        auto store = OpenStore();
        store->SetString("picture 3", "old colouring");
        store->SetInt("gone", 1);
        ASSERT_TRUE(store->Flush());
    }
    // The lock is taken before the second run opens the store, so that run can read the old rows
    // but can write nothing at any point.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetString("picture 3"), "old colouring");
        // The length is 30: 13 bytes for "new colouring", the line break, the NUL, 14 for "with
        // any bytes", and the literal's own closing NUL. The value therefore has a NUL inside it
        // and another at its end, and both must come back.
        store->SetString("picture 3", std::string("new colouring\n\0with any bytes", 30));
        store->SetFloat("volume", 0.25f);
        store->DeleteKey("gone");
        EXPECT_FALSE(store->FlushAtExit(0.05));
    }
    // Released only after the second run has closed. If the lock went earlier, the closing store
    // could write its changes and leave no recovery file to test.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const std::string recovery = m_path + ".recovery";
    ASSERT_TRUE(fs::exists(recovery));

    Debug::ClearLines();
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetString("picture 3"), std::string("new colouring\n\0with any bytes", 30));
        EXPECT_EQ(store->GetFloat("volume"), 0.25f);
        EXPECT_FALSE(store->HasKey("gone"));
        EXPECT_FALSE(store->HasUnflushedChanges()) << "merged and written at once";
        // The three changes are the new picture, the volume and the delete of "gone", so deletes
        // must be recorded in the recovery file too.
        EXPECT_TRUE(LogMentions("Merged 3 changes"));
    }
    EXPECT_FALSE(fs::exists(recovery));
    // With the recovery file gone, this opening can get the merged values only from the database.
    auto store = OpenStore();
    EXPECT_EQ(store->GetString("picture 3"), std::string("new colouring\n\0with any bytes", 30));
    EXPECT_FALSE(store->HasKey("gone"));
}

TEST_F(PreferenceStoreTest, AMalformedRecoveryFileIsReportedAndLeftAlone)
{
    {
        auto store = OpenStore();
        store->SetInt("stars", 3);
        ASSERT_TRUE(store->Flush());
    }
    const std::string recovery = m_path + ".recovery";
    // The first text lacks the header line. The second ends right after the key "stars", before
    // the one byte of its value. The third is complete in length, but its value "xy" is not an
    // int.
    for (const std::string& bytes : {std::string("not a recovery file"), std::string("colour-meadow recovery 1\nS int 5 1\nstars"),
             std::string("colour-meadow recovery 1\nS int 5 2\nstarsxy\n")}) {
        SCOPED_TRACE(bytes);
        WriteBytes(recovery, bytes);
        Debug::ClearLines();
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("stars"), 3);
        EXPECT_TRUE(LogMentions("cannot be read"));
        // Closing comes before the comparison, so a store that rewrote or removed the file on its
        // way out would be caught as well.
        store.reset();
        EXPECT_EQ(ReadBytes(recovery), bytes);
    }
}

// A child process flushes round after round, reporting each flush that
// returned; the parent kills it at the chosen point and checks that every
// reported round made it to disk, whole.
enum class KillPoint { WhileFlushing, AfterUnflushedChanges };

class PreferenceStoreKillTest : public PreferenceStoreTest, public ::testing::WithParamInterface<KillPoint> { };

// Rounds are numbered from 0, so -1 cannot be mistaken for the report of a flush.
constexpr int UnflushedMarker = -1;

std::string RoundKey(const char* kind, int round) { return std::string(kind) + "-" + std::to_string(round); }

// The child's whole life: it flushes its rounds, leaves two changes unflushed, sends the marker
// and then sleeps until killed. Failures leave through _exit, which skips the exit handlers and
// buffered output copied from the test process. Code 2 means the store did not open, and 3 that a
// report could not be written.
[[noreturn]] void RunChild(const std::string& path, int reportFd, int rounds)
{
    auto store = PreferenceStore::Open(path);
    if (!store)
        _exit(2);
    for (int round = 0; round < rounds; ++round) {
        store->SetInt(RoundKey("int", round), round);
        store->SetFloat(RoundKey("float", round), static_cast<float>(round) + 0.5f);
        store->SetString(RoundKey("string", round), "round " + std::to_string(round));
        // Written in the same flush as the round's other three keys, so "last" tells the parent
        // which round the file holds completely.
        store->SetInt("last", round);
        // The report goes out only after Flush returned true. Sending it earlier would promise a
        // round that might not be on disk.
        if (store->Flush() && write(reportFd, &round, sizeof round) != sizeof round)
            _exit(3);
    }
    store->SetInt("unflushed", 1);
    // A value that no round writes, so the parent would see at once if this unflushed change
    // reached the file.
    store->SetInt("last", -100);
    int marker = UnflushedMarker;
    if (write(reportFd, &marker, sizeof marker) != sizeof marker)
        _exit(3);
    // Never leave: the store's destructor would flush.
    for (;;)
        pause();
}

// Gives nothing at the end of the pipe, which comes once each copy of the write end is closed, and
// also on a read error.
std::optional<int> ReadReport(int fd)
{
    int value = 0;
    if (read(fd, &value, sizeof value) != sizeof value)
        return std::nullopt;
    return value;
}

TEST_P(PreferenceStoreKillTest, EveryReturnedFlushSurvivesAKill)
{
    const bool whileFlushing = GetParam() == KillPoint::WhileFlushing;
    // 400 rounds keep the child busy well past round 10, where the parent kills it. In the other
    // case 25 rounds are enough, since the child finishes them all before it sends the marker.
    const int rounds = whileFlushing ? 400 : 25;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // No store is open in the parent yet. A SQLite connection must not be carried across a fork,
    // so the child opens its own and the parent opens one only after the child is dead.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        RunChild(m_path, fds[1], rounds);
    }
    // The parent must give up its own write end, or reading would never reach the end of the pipe
    // after the child dies.
    close(fds[1]);

    int highestReported = -1;
    bool sawMarker = false;
    for (std::optional<int> report = ReadReport(fds[0]); report; report = ReadReport(fds[0])) {
        if (*report == UnflushedMarker) {
            sawMarker = true;
            break;
        }
        highestReported = *report;
        if (whileFlushing && highestReported == 10)
            break;
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is gone also means its file locks are released before the store is
    // opened below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that left by itself with code 2 or 3 was not killed, so the run would prove nothing
    // about kills.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    // Reports written before the kill are still in the pipe; each is a flush that returned.
    for (std::optional<int> report = ReadReport(fds[0]); report; report = ReadReport(fds[0])) {
        if (*report != UnflushedMarker)
            highestReported = *report;
    }
    close(fds[0]);
    ASSERT_TRUE(whileFlushing || sawMarker);
    ASSERT_GE(highestReported, 10);

    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    int lastRound = store->GetInt("last", -1);
    // It may be higher than the last report, because the kill can land after a flush reached the
    // file but before its report was sent.
    EXPECT_GE(lastRound, highestReported);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // Rounds must be whole: with a last round of 12, rounds 0 to 12 have all three keys and
        // round 13 onward has none. A single key from a later round would mean that a flush was
        // written in part.
        bool expected = round <= lastRound;
        ASSERT_EQ(store->HasKey(RoundKey("int", round)), expected);
        ASSERT_EQ(store->HasKey(RoundKey("float", round)), expected);
        ASSERT_EQ(store->HasKey(RoundKey("string", round)), expected);
        if (!expected)
            continue;
        EXPECT_EQ(store->GetInt(RoundKey("int", round)), round);
        EXPECT_EQ(store->GetFloat(RoundKey("float", round)), static_cast<float>(round) + 0.5f);
        EXPECT_EQ(store->GetString(RoundKey("string", round)), "round " + std::to_string(round));
    }
    if (!whileFlushing) {
        // The last flushed round is 24 here. Reading -100 instead would mean that the change made
        // after the last flush had been saved.
        EXPECT_EQ(lastRound, rounds - 1);
        EXPECT_FALSE(store->HasKey("unflushed"));
    }
    EXPECT_TRUE(MovedAsideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(, PreferenceStoreKillTest,
    ::testing::Values(KillPoint::WhileFlushing, KillPoint::AfterUnflushedChanges),
    [](const auto& testCase) { return testCase.param == KillPoint::WhileFlushing ? "WhileFlushing" : "AfterUnflushedChanges"; });

// Each case leaves a file at the store's path that must not be used.
struct DamagedFile {
    const char* name;
    // Puts the damaged file at the path and returns the bytes it left there, which the moved file
    // must match. An empty result means the file could not be made and stops the test.
    std::string (*make)(const std::string& path);
};

class PreferenceStoreDamageTest : public PreferenceStoreTest, public ::testing::WithParamInterface<DamagedFile> { };

// Fills the file with pseudo-random bytes from a fixed seed, so each run tests the same content.
// The unsigned arithmetic wraps by definition, and the shift takes higher bits because the low
// bits of such a generator repeat quickly.
std::string MakeGarbage(const std::string& path)
{
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
    }
    WriteBytes(path, bytes);
    // A leftover log of the damaged file must move with it, not be replayed into the new store.
    WriteBytes(path + "-wal", "stale log");
    return bytes;
}

// Builds a real store and cuts its file in half, so the start still looks like a database while
// later pages are missing. The inner scope closes the store before the file is read, and 300
// values of 200 bytes, 60000 in all, make the file long enough for the cut to remove real content.
std::string MakeTruncated(const std::string& path)
{
    {
        auto store = PreferenceStore::Open(path);
        if (!store)
            return {};
        for (int i = 0; i < 300; ++i)
            store->SetString("picture-" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }
    std::string bytes = ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    return bytes;
}

// A sound SQLite database that belongs to something else: it opens without error but has no prefs
// table.
std::string MakeForeign(const std::string& path)
{
    RunSql(path, "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
    return ReadBytes(path);
}

// Has a table of the right name but without the kind column, so checking the table name alone
// would accept it.
std::string MakeWrongShape(const std::string& path)
{
    RunSql(path, "CREATE TABLE prefs (key TEXT, value TEXT); INSERT INTO prefs VALUES ('stars', '3');");
    return ReadBytes(path);
}

TEST_P(PreferenceStoreDamageTest, IsMovedAsideAndAnEmptyStoreTakesItsPlace)
{
    const std::string original = GetParam().make(m_path);
    ASSERT_FALSE(original.empty());
    // Read before the store opens, because opening is expected to move the log away together with
    // its database.
    const std::string originalLog = ReadBytes(m_path + "-wal");
    Debug::ClearLines();
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        // The two keys come from the wrong-shape and truncated files, so neither may show through
        // in the new store.
        EXPECT_FALSE(store->HasKey("stars"));
        EXPECT_FALSE(store->HasKey("picture-0"));
        store->SetInt("stars", 4);
        ASSERT_TRUE(store->Flush());
    }
    std::vector<fs::path> moved = MovedAsideFiles();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadBytes(moved[0]), original);
    EXPECT_TRUE(LogMentions(moved[0].string()));
    // MakeGarbage plants a log itself. Where none was left beside the file, there is nothing to
    // compare.
    if (!originalLog.empty()) {
        EXPECT_EQ(ReadBytes(moved[0].string() + "-wal"), originalLog);
    }

    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("stars"), 4);
    // Still one: the replacement store must be accepted at its second opening and not be moved
    // aside in turn.
    EXPECT_EQ(MovedAsideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(, PreferenceStoreDamageTest,
    ::testing::Values(DamagedFile { "Garbage", MakeGarbage }, DamagedFile { "Truncated", MakeTruncated },
        DamagedFile { "Foreign", MakeForeign }, DamagedFile { "WrongShape", MakeWrongShape }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PreferenceStoreTest, ASecondDamagedFileNeverOverwritesTheFirst)
{
    WriteBytes(m_path, "first damaged file, long enough to not be a database header");
    ASSERT_NE(OpenStore(), nullptr);
    // Clears away the replacement store and its companions, so the second damaged file stands
    // alone and not beside a log from the first round.
    fs::remove(m_path);
    fs::remove(m_path + "-wal");
    fs::remove(m_path + "-shm");
    WriteBytes(m_path, "second damaged file, also not a database at all, really");
    ASSERT_NE(OpenStore(), nullptr);

    std::vector<std::string> contents;
    for (const fs::path& path : MovedAsideFiles())
        contents.push_back(ReadBytes(path));
    // Sorted by content, since the order of the file names need not follow the order in which the
    // files were moved.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string> { "first damaged file, long enough to not be a database header",
                            "second damaged file, also not a database at all, really" }));
}

// A folder the store cannot be made in: the game still gets a store, which
// keeps its values for the run, says saving is paused, and logs why once.
TEST_F(PreferenceStoreTest, UnwritableFolderGivesAStoreWithSavingPaused)
{
    // Root ignores permission bits, so then the folder is made impossible
    // instead: its path runs through a regular file.
    fs::path folder = m_dir / "data";
    if (geteuid() == 0) {
        WriteBytes(m_dir / "file", "not a folder");
        folder = m_dir / "file" / "data";
    } else {
        fs::create_directory(folder);
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    Debug::ClearLines();
    auto store = PreferenceStore::Open((folder / "prefs.sqlite3").string());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->IsSavingPaused());
    EXPECT_TRUE(LogMentions((folder / "prefs.sqlite3").string()));
    store->SetInt("stars", 5);
    EXPECT_FALSE(store->Flush());
    EXPECT_EQ(store->GetInt("stars"), 5);
    // Gives the permissions back so that TearDown can clear the folder whatever it holds.
    if (geteuid() != 0)
        fs::permissions(folder, fs::perms::owner_all);
}

// Failures of the world around a healthy store never move it aside: it is
// read where it can be, saving pauses, and the file is untouched.
TEST_F(PreferenceStoreTest, AStoreThatCannotBeWrittenIsReadAndNeverMovedAside)
{
    {
        auto store = OpenStore();
        store->SetString("picture 0", "a colouring");
        ASSERT_TRUE(store->Flush());
    }
    // Another program holds the file exclusively, as after its own write in
    // exclusive locking mode.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    // In exclusive locking mode SQLite keeps its lock after COMMIT, until the connection closes.
    // The insert forces the lock to be taken and leaves a row that must still be there at the end.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO prefs VALUES ('x', 'int', 1); COMMIT;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    double now = 0;
    {
        auto store = OpenStore();
        store->SetClockForTesting([&] { return now; });
        EXPECT_EQ(store->GetString("picture 0"), "a colouring") << "the child's pictures still show";
        EXPECT_TRUE(store->IsSavingPaused());
        store->SetInt("stars", 2);
        now += 10;
        // The clock has moved far enough for a retry, so this failure comes from the lock that is
        // still held.
        EXPECT_FALSE(store->Flush());
        sqlite3_close(other);
        // Moves the clock on again after the lock is gone; without this the next flush could
        // return early because no retry is due.
        now += 10;
        EXPECT_TRUE(store->Flush()) << "once the other program lets go, saving resumes";
        EXPECT_FALSE(store->IsSavingPaused());
    }
    EXPECT_TRUE(MovedAsideFiles().empty());
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("stars"), 2);
    EXPECT_EQ(store->GetString("picture 0"), "a colouring");
    // The other program's row must survive, so resuming may add the store's own changes but not
    // replace the file.
    EXPECT_EQ(store->GetInt("x"), 1);

    // A dangling link where the store should be is not damage either.
    store.reset();
    fs::remove(m_path);
    // The folder "missing" does not exist, so SQLite can neither open the target nor create it
    // through the link.
    fs::create_symlink(m_dir / "missing" / "prefs.sqlite3", m_path);
    Debug::ClearLines();
    auto linked = OpenStore();
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->IsSavingPaused());
    // is_symlink looks at the link itself, so this holds although the target is absent.
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_TRUE(MovedAsideFiles().empty());
}

}

namespace {
using Made = std::optional<std::string>;

// Waits (a few seconds at most) until `done` holds.
template<typename Done>
bool WaitUntil(Done done)
{
    // At most 500 sleeps of 10 ms, about 5 seconds, with one last call after the loop. The
    // condition runs many times and once more after it first holds, so it must be harmless to
    // repeat, as Flush and IsSavingPaused are here.
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}
}

// A picture encoded on another thread is read as the newest value at once,
// whichever of two encodes of it finishes first, and reaches the file.
TEST_F(PreferenceStoreTest, AValueStillBeingMadeReadsAsTheNewestAndReachesTheFile)
{
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetString("picture 3", "bare");
    ASSERT_TRUE(store->Flush());

    std::promise<Made> first;
    store->SetStringSoon("picture 3", first.get_future().share());
    EXPECT_TRUE(store->HasKey("picture 3"));
    store->FlushInBackground(); // its writer waits for the first value
    EXPECT_TRUE(store->IsWriting());
    std::promise<Made> second;
    store->SetStringSoon("picture 3", second.get_future().share());
    second.set_value("newest");
    store->FlushInBackground();
    // The first promise is still unset, and only this thread will set it. A getter that waited for
    // the earlier value would hang here for good.
    EXPECT_EQ(store->GetString("picture 3"), "newest");
    first.set_value("older"); // the slower encode of the earlier picture lands last
    // Flush returns false while a background write is under way, so it is called again until both
    // values are dealt with.
    ASSERT_TRUE(WaitUntil([&] { return store->Flush(); })) << "true once everything is written";
    EXPECT_EQ(store->GetString("picture 3"), "newest");
    store.reset();
    EXPECT_EQ(OpenStore()->GetString("picture 3"), "newest");

    // A value that could not be made leaves the key as it was.
    store = OpenStore();
    std::promise<Made> failed;
    store->SetStringSoon("picture 3", failed.get_future().share());
    store->FlushInBackground();
    // Fulfilled before the getter runs, because no other thread could do it if the getter waited.
    failed.set_value(std::nullopt);
    EXPECT_EQ(store->GetString("picture 3"), "newest");
    store.reset();
    EXPECT_EQ(OpenStore()->GetString("picture 3"), "newest");
}

TEST_F(PreferenceStoreTest, QuittingWaitsForValuesStillBeingMadeAndTheirWrite)
{
    for (bool exitFlush : {true, false}) {
        SCOPED_TRACE(exitFlush ? "the program's last flush" : "the store closed");
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        std::promise<Made> value;
        store->SetStringSoon("picture 5", value.get_future().share());
        store->FlushInBackground();
        // The delay of 150 ms lets the main thread reach the exit flush or the close while the
        // value is still missing, so both must really wait for it.
        std::thread encoder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            value.set_value(exitFlush ? "kept at exit" : "kept on close");
        });
        if (exitFlush) {
            EXPECT_TRUE(store->FlushAtExit());
        }
        store.reset();
        // Joined inside the loop body: the thread uses value and exitFlush by reference, and
        // destroying a std::thread that was not joined ends the program.
        encoder.join();
        EXPECT_EQ(OpenStore()->GetString("picture 5"), exitFlush ? "kept at exit" : "kept on close");
    }
}

// A background write that fails is reported as a failed flush is: saving
// paused, one log line, the value kept in memory and in the recovery file,
// and written once the store can write again.
TEST_F(PreferenceStoreTest, AFailedBackgroundWritePausesSavingAndKeepsTheValue)
{
    double now = 100;
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetClockForTesting([&] { return now; });
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Debug::ClearLines();
    std::promise<Made> value;
    // Set in advance, so the writer has nothing to wait for and its failure can come only from the
    // lock.
    value.set_value("the picture");
    store->SetStringSoon("picture 7", value.get_future().share());
    store->FlushInBackground();
    // Polls without calling Flush, so the paused state must come from the background write itself.
    ASSERT_TRUE(WaitUntil([&] { return store->IsSavingPaused(); })) << "the failure shows without another call";
    for (int frame = 0; frame < 30; ++frame) {
        now += 1.0 / 60;
        EXPECT_FALSE(store->Flush());
    }
    EXPECT_EQ(Debug::Lines().size(), 1u);
    EXPECT_TRUE(LogMentions("locked"));
    EXPECT_EQ(store->GetString("picture 7"), "the picture");
    EXPECT_TRUE(store->HasUnflushedChanges());
    // Looks for the value's bytes as they are, which works because the recovery file stores text
    // unchanged.
    EXPECT_NE(ReadBytes(store->RecoveryPath()).find("the picture"), std::string::npos) << "kept beside the store";

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The 30 frames took half a second, so the clock now stands at about 105.5, late enough for
    // the retry.
    now += 5;
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(store->IsSavingPaused());
    EXPECT_FALSE(fs::exists(store->RecoveryPath()));
    store.reset();
    EXPECT_EQ(OpenStore()->GetString("picture 7"), "the picture");
}
