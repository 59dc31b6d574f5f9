#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/services/WriteAll.h"

#include <sqlite3.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The single-threaded browser build cannot start threads; there the work is
// done in place.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanStartThreads = false;
#else
constexpr bool kCanStartThreads = true;
#endif

using StoredValue = std::variant<int, float, std::string>;

// How long a flush or open waits for another program (an SQLite browser) to
// release its write lock before giving up and reporting the store as busy.
constexpr int BusyTimeoutMilliseconds = 250;

// SQLite keeps these next to the database; they belong to it and move with it.
constexpr const char* CompanionSuffixes[] = { "-wal", "-shm", "-journal" };

constexpr const char* CreateTableSql =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
    "kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value NOT NULL)";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Same kind and same bits, so that setting -0.0 over 0.0 is still written.
template<typename T>
bool IsSameValue(const StoredValue& current, const T& value)
{
    const T* held = std::get_if<T>(&current);
    if (!held)
        return false;
    if constexpr (std::is_same_v<T, float>)
        return std::memcmp(held, &value, sizeof value) == 0;
    else
        return *held == value;
}

bool PathExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Only these say the file itself is damaged. Every other failure (in use, a
// full disk, no shared-memory file, a refused access, a dangling link) is the
// world around the file, and moving a healthy store aside would empty a
// child's gallery.
bool IsDamage(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

constexpr double kFirstRetrySeconds = 0.5;
constexpr double kLongestRetrySeconds = 4.0;
constexpr const char* kRecoveryHeader = "colour-meadow recovery 1\n";

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The path as an SQLite URI (file:...), with the characters a URI gives a
// meaning escaped.
std::string FileUri(const std::string& path)
{
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// Writes `bytes` to `path` so that a reader finds either the old file or the
// whole new one: a temporary file, synced, renamed over it, the folder synced.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) && ::fsync(fd) == 0;
    if (!written)
        error = std::strerror(errno);
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written)
            error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// One change of a recovery file.
struct RecoveredChange {
    enum class Op { Set, Delete, DeleteAll } op;
    std::string key;
    StoredValue value;
};

// The recovery file: a header line, then one record per change:
// "<op> <kind> <key bytes> <value bytes>\n<key><value>\n", op S (set),
// D (delete) or A (delete all), kind int, float, string or - for none.
std::string FormatRecovery(bool deleteAll, const std::vector<RecoveredChange>& changes)
{
    std::string out = kRecoveryHeader;
    auto record = [&](char op, const char* kind, const std::string& key, const std::string& value) {
        out += op;
        out += ' ';
        out += kind;
        out += ' ' + std::to_string(key.size()) + ' ' + std::to_string(value.size()) + '\n';
        out += key;
        out += value;
        out += '\n';
    };
    if (deleteAll)
        record('A', "-", "", "");
    for (const RecoveredChange& c : changes) {
        if (c.op == RecoveredChange::Op::Delete) {
            record('D', "-", c.key, "");
        } else if (const int* number = std::get_if<int>(&c.value)) {
            record('S', "int", c.key, std::to_string(*number));
        } else if (const float* real = std::get_if<float>(&c.value)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*real));
            record('S', "float", c.key, text);
        } else {
            record('S', "string", c.key, std::get<std::string>(c.value));
        }
    }
    return out;
}

// The changes of a recovery file, or nothing (with the reason) when any part
// of it is not as FormatRecovery writes it.
std::optional<std::vector<RecoveredChange>> ParseRecovery(const std::string& bytes, std::string& error)
{
    const std::string header = kRecoveryHeader;
    if (bytes.compare(0, header.size(), header) != 0) {
        error = "it does not start like a recovery file";
        return std::nullopt;
    }
    std::vector<RecoveredChange> changes;
    size_t at = header.size();
    while (at < bytes.size()) {
        size_t lineEnd = bytes.find('\n', at);
        if (lineEnd == std::string::npos) {
            error = "a record is cut short";
            return std::nullopt;
        }
        std::string line = bytes.substr(at, lineEnd - at);
        char op = 0;
        char kind[8] {};
        unsigned long long keySize = 0, valueSize = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%c %7s %llu %llu%n", &op, kind, &keySize, &valueSize, &used) != 4
            || static_cast<size_t>(used) != line.size() || keySize > bytes.size() || valueSize > bytes.size()
            || lineEnd + 1 + keySize + valueSize + 1 > bytes.size() || bytes[lineEnd + 1 + keySize + valueSize] != '\n') {
            error = "a record is malformed";
            return std::nullopt;
        }
        std::string key = bytes.substr(lineEnd + 1, keySize);
        std::string value = bytes.substr(lineEnd + 1 + keySize, valueSize);
        at = lineEnd + 1 + keySize + valueSize + 1;
        std::string_view k = kind;
        if (op == 'A' && k == "-") {
            changes.push_back({RecoveredChange::Op::DeleteAll, {}, {}});
        } else if (op == 'D' && k == "-") {
            changes.push_back({RecoveredChange::Op::Delete, std::move(key), {}});
        } else if (op == 'S' && k == "string") {
            changes.push_back({RecoveredChange::Op::Set, std::move(key), std::move(value)});
        } else if (op == 'S' && (k == "int" || k == "float")) {
            char* end = nullptr;
            errno = 0;
            if (k == "int") {
                long long number = std::strtoll(value.c_str(), &end, 10);
                if (value.empty() || *end || errno || number < INT_MIN || number > INT_MAX) {
                    error = "the number of key '" + key + "' is malformed";
                    return std::nullopt;
                }
                changes.push_back({RecoveredChange::Op::Set, std::move(key), static_cast<int>(number)});
            } else {
                float real = std::strtof(value.c_str(), &end);
                if (value.empty() || *end || std::isnan(real)) {
                    error = "the number of key '" + key + "' is malformed";
                    return std::nullopt;
                }
                changes.push_back({RecoveredChange::Op::Set, std::move(key), real});
            }
        } else {
            error = "a record has an unknown kind";
            return std::nullopt;
        }
    }
    return changes;
}

std::string TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32] {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool IsNameFree(const std::string& candidate)
{
    if (PathExists(candidate))
        return false;
    for (const char* suffix : CompanionSuffixes) {
        if (PathExists(candidate + suffix))
            return false;
    }
    return true;
}

// Renames the database and its companion files to a name no file has yet.
// The game is the only writer of its data folder, so checking the name before
// renaming is enough to never overwrite an earlier damaged file.
std::optional<std::string> MoveAside(const std::string& path, std::string& error)
{
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string target = base;
    for (int attempt = 1; !IsNameFree(target); ++attempt)
        target = base + "-" + std::to_string(attempt);

    std::error_code renameError;
    std::filesystem::rename(path, target, renameError);
    if (renameError) {
        error = "cannot rename it to " + target + ": " + renameError.message();
        return std::nullopt;
    }
    for (const char* suffix : CompanionSuffixes) {
        if (!PathExists(path + suffix))
            continue;
        std::filesystem::rename(path + suffix, target + suffix, renameError);
        if (renameError) {
            // A stale write-ahead log next to a new database would be replayed into it.
            error = "moved it to " + target + " but cannot move " + path + suffix + ": "
                + renameError.message();
            return std::nullopt;
        }
    }
    return target;
}

bool Execute(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Steps a statement that returns no rows, then readies it for reuse.
bool StepDone(sqlite3* db, sqlite3_stmt* statement, std::string& error)
{
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done)
        error = sqlite3_errmsg(db);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

bool BindText(sqlite3_stmt* statement, int index, std::string_view text)
{
    // No destructor (SQLITE_STATIC): the text outlives the step that uses it.
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), nullptr, SQLITE_UTF8) == SQLITE_OK;
}

// The value of a (key, kind, value) row, or nothing when the key is not text
// or the value does not fit its kind (both possible after a hand edit).
std::optional<StoredValue> DecodeValue(sqlite3_stmt* row, std::string_view kind)
{
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT)
        return std::nullopt;
    int type = sqlite3_column_type(row, 2);
    if (kind == "int" && type == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (number < INT_MIN || number > INT_MAX)
            return std::nullopt;
        return static_cast<int>(number);
    }
    // Integers are accepted as floats because a hand-typed 1 is stored as one.
    if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        double number = sqlite3_column_double(row, 2);
        if (std::isfinite(number) && std::fabs(number) > static_cast<double>(FLT_MAX))
            return std::nullopt;
        return static_cast<float>(number);
    }
    if (kind == "string" && type == SQLITE_TEXT)
        return ColumnText(row, 2);
    return std::nullopt;
}

struct Column {
    std::string name;
    std::string type;
    bool notNull = false;
    int primaryKeyIndex = 0;
};

}

struct PreferenceStore::OpenAttempt {
    std::unique_ptr<PreferenceStore> store;
    OpenFailure failure = OpenFailure::Damaged;
    std::string reason;
};

void PreferenceStore::DatabaseCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void PreferenceStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

PreferenceStore::PreferenceStore(Private) : m_clock(SteadySeconds) { }

PreferenceStore::~PreferenceStore()
{
    TakeBackgroundWrite(true);
    // The program's own last flush has waited already; waiting again would
    // only keep a child from leaving.
    if (m_waitedAtExit && HasUnflushedChanges()) {
        WriteRecovery();
        return;
    }
    if (HasUnflushedChanges() && !FlushAtExit())
        Debug::Log("Preference store " + m_path + " closed with changes it could not save"
            + (m_inMemory ? std::string("; they are lost") : "; they are kept in " + RecoveryPath()));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory()
{
    auto store = std::make_unique<PreferenceStore>(Private {});
    store->m_path = "(in memory)";
    store->m_inMemory = true;
    return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path)
{
    bool existed = PathExists(path);
    OpenAttempt attempt = TryOpen(path, existed, Access::ReadWrite, BusyTimeoutMilliseconds);
    if (attempt.store) {
        attempt.store->MergeRecovery();
        return std::move(attempt.store);
    }

    if (attempt.failure == OpenFailure::Damaged) {
        std::string moveError;
        std::optional<std::string> movedTo = MoveAside(path, moveError);
        if (movedTo) {
            OpenAttempt fresh = TryOpen(path, false, Access::ReadWrite, BusyTimeoutMilliseconds);
            if (fresh.store) {
                Debug::Log("Preference store " + path + " was damaged (" + attempt.reason + "); moved it to " + *movedTo
                    + " and started with empty preferences");
                fresh.store->MergeRecovery();
                return std::move(fresh.store);
            }
            attempt.reason += "; it was moved to " + *movedTo + " but a new store cannot be made (" + fresh.reason + ")";
        } else {
            attempt.reason += "; it could not be moved aside (" + moveError + ")";
        }
    }

    // Not damaged, or nothing better can be done: show what the file holds,
    // and keep every change for a run that can write.
    auto store = std::make_unique<PreferenceStore>(Private {});
    store->m_path = path;
    store->m_readOnly = true;
    if (existed && attempt.failure == OpenFailure::Unavailable) {
        for (Access access : {Access::ReadOnly, Access::ReadOnlyUnlocked}) {
            OpenAttempt reader = TryOpen(path, true, access, BusyTimeoutMilliseconds);
            if (reader.store) {
                store = std::move(reader.store);
                store->m_readOnly = true;
                break;
            }
        }
    }
    Debug::Log("Cannot open the preference store " + path + " for writing (" + attempt.reason + "); "
        + (store->m_db ? "its pictures and settings are read from it" : "nothing could be read from it")
        + ", and saving is paused until it can be written");
    store->m_paused = true;
    store->m_retryDelay = kFirstRetrySeconds;
    store->m_retryAt = store->Now() + kFirstRetrySeconds;
    store->MergeRecovery();
    return store;
}

PreferenceStore::OpenAttempt PreferenceStore::TryOpen(const std::string& path, bool fileExisted, Access access, int busyMilliseconds,
    bool checkFile)
{
    auto store = std::make_unique<PreferenceStore>(Private {});
    store->m_path = path;
    auto fail = [&](int code, std::string reason, bool damaged = false) {
        bool isDamage = fileExisted && (damaged || IsDamage(code));
        return OpenAttempt { nullptr, isDamage ? OpenFailure::Damaged : OpenFailure::Unavailable, std::move(reason) };
    };

    sqlite3* raw = nullptr;
    int flags = access == Access::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // Without locks, for a file another program holds exclusively: a look at
    // what it holds, to show the child's pictures, never to write.
    std::string name = access == Access::ReadOnlyUnlocked ? FileUri(path) + "?immutable=1" : path;
    if (access == Access::ReadOnlyUnlocked)
        flags |= SQLITE_OPEN_URI;
    int code = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    store->m_db.reset(raw);
    if (code != SQLITE_OK)
        return fail(code, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
    sqlite3* db = store->m_db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyMilliseconds);

    // Only reads until the file is known to be ours, so a file that gets moved
    // aside keeps its original bytes. Closing would otherwise checkpoint its
    // write-ahead log into it and delete the log, which may hold the newest data.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    std::string error;
    bool needsTable = false;
    bool damaged = false;
    if (!store->CheckSchema(needsTable, damaged, checkFile, error))
        return fail(sqlite3_extended_errcode(db), error, damaged);
    if (access != Access::ReadWrite) {
        if (needsTable)
            return fail(SQLITE_READONLY, "it has no preferences yet and cannot be written");
        if (!store->LoadRows(error))
            return fail(sqlite3_extended_errcode(db), error);
        store->m_readOnly = true;
        return OpenAttempt { std::move(store), OpenFailure::Damaged, {} };
    }
    if (sqlite3_db_readonly(db, "main") == 1)
        return fail(SQLITE_READONLY, "the file is read-only");
    if (!store->Configure(needsTable, error) || !store->PrepareStatements(error) || !store->LoadRows(error))
        return fail(sqlite3_extended_errcode(db), error);
    // A good store is folded back into one file at close, for inspection tools.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    // From now on a write never waits for another program: frames must not stall.
    sqlite3_busy_timeout(db, 0);
    return OpenAttempt { std::move(store), OpenFailure::Damaged, {} };
}

bool PreferenceStore::CheckSchema(bool& needsTable, bool& damaged, bool checkFile, std::string& error)
{
    sqlite3* db = m_db.get();
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(db);
        return Statement(raw);
    };

    Statement check = prepare(checkFile ? "PRAGMA quick_check" : "SELECT 'ok'");
    if (!check)
        return false;
    int code = SQLITE_OK;
    while ((code = sqlite3_step(check.get())) == SQLITE_ROW) {
        std::string line = ColumnText(check.get(), 0);
        if (line != "ok") {
            error = "integrity check failed: " + line;
            damaged = true;
            return false;
        }
    }
    if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }

    Statement tables = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!tables)
        return false;
    bool hasPrefs = false;
    std::string others;
    while ((code = sqlite3_step(tables.get())) == SQLITE_ROW) {
        std::string name = ColumnText(tables.get(), 0);
        if (name == "prefs")
            hasPrefs = true;
        else
            others += (others.empty() ? "" : ", ") + Quoted(name);
    }
    if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (!hasPrefs) {
        // Another program's database; an empty file is simply a new store.
        if (!others.empty()) {
            // Not the game's file at all: kept, moved aside, as damaged files are.
            error = "it holds tables " + others + " and no preferences";
            damaged = true;
            return false;
        }
        needsTable = true;
        return true;
    }

    Statement info = prepare("PRAGMA table_info(prefs)");
    if (!info)
        return false;
    std::vector<Column> columns;
    while ((code = sqlite3_step(info.get())) == SQLITE_ROW) {
        columns.push_back(Column { ColumnText(info.get(), 1), ColumnText(info.get(), 2),
            sqlite3_column_int(info.get(), 3) != 0, sqlite3_column_int(info.get(), 5) });
    }
    if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    const Column expected[] = { { "key", "TEXT", true, 1 }, { "kind", "TEXT", true, 0 }, { "value", "", true, 0 } };
    bool sameShape = columns.size() == std::size(expected);
    for (size_t i = 0; sameShape && i < columns.size(); ++i) {
        const Column& have = columns[i];
        const Column& want = expected[i];
        sameShape = have.name == want.name && sqlite3_stricmp(have.type.c_str(), want.type.c_str()) == 0
            && have.notNull == want.notNull && have.primaryKeyIndex == want.primaryKeyIndex;
    }
    if (!sameShape) {
        error = "its prefs table has a different shape";
        damaged = true;
        return false;
    }
    return true;
}

bool PreferenceStore::Configure(bool needsTable, std::string& error)
{
    sqlite3* db = m_db.get();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    Statement journal(raw);
    if (sqlite3_step(journal.get()) != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    std::string mode = ColumnText(journal.get(), 0);
    if (sqlite3_stricmp(mode.c_str(), "wal") != 0)
        Debug::Log("Preference store " + m_path + " cannot use a write-ahead log here; using journal mode " + mode);
    journal.reset();

    // FULL syncs the log at every commit: a flush that returned survives a
    // process kill and, as far as the disk keeps its promises, a power loss.
    if (!Execute(db, "PRAGMA synchronous = FULL", error))
        return false;
    return !needsTable || Execute(db, CreateTableSql, error);
}

bool PreferenceStore::PrepareStatements(std::string& error)
{
    sqlite3* db = m_db.get();
    auto prepare = [&](Statement& statement, const char* sql) {
        sqlite3_stmt* raw = nullptr;
        int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        statement.reset(raw);
        if (code != SQLITE_OK)
            error = sqlite3_errmsg(db);
        return code == SQLITE_OK;
    };
    return prepare(m_begin, "BEGIN IMMEDIATE") && prepare(m_commit, "COMMIT") && prepare(m_rollback, "ROLLBACK")
        && prepare(m_upsert,
            "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value")
        && prepare(m_delete, "DELETE FROM prefs WHERE key = ?1") && prepare(m_deleteAll, "DELETE FROM prefs");
}

bool PreferenceStore::LoadRows(std::string& error)
{
    sqlite3* db = m_db.get();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    Statement select(raw);
    int code = SQLITE_OK;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        std::string key = ColumnText(row, 0);
        std::string kind = ColumnText(row, 1);
        std::optional<Value> value = DecodeValue(row, kind);
        if (!value) {
            Debug::Log("Preference store " + m_path + ": skipped key " + Quoted(key) + " because its value does not fit kind "
                + Quoted(kind));
            m_skippedKeys.insert(std::move(key));
            continue;
        }
        m_values.insert_or_assign(std::move(key), std::move(*value));
    }
    if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

bool PreferenceStore::HasKey(std::string_view key) const
{
    return m_values.find(key) != m_values.end() || m_soon.find(key) != m_soon.end();
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const
{
    auto found = m_values.find(key);
    if (found == m_values.end())
        return defaultValue;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const
{
    auto found = m_values.find(key);
    if (found == m_values.end())
        return defaultValue;
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const
{
    if (auto soon = m_soon.find(key); soon != m_soon.end()) {
        if (const std::optional<std::string>& made = soon->second.get())
            return *made;
    }
    auto found = m_values.find(key);
    if (found == m_values.end())
        return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, int value) { Set(key, value); }

void PreferenceStore::SetFloat(std::string_view key, float value)
{
    if (std::isnan(value)) {
        Debug::Log("Preference store: ignored NaN for key " + Quoted(key) + "; store a finite number instead");
        return;
    }
    Set(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PreferenceStore::SetStringSoon(std::string_view key, std::shared_future<std::optional<std::string>> value)
{
    if (!value.valid()) {
        Debug::Log("Preference store: no value is being made for key " + Quoted(key) + "; it is left as it was");
        return;
    }
    m_soon.insert_or_assign(std::string(key), std::move(value));
    m_pendingKeys.emplace(key);
    ++m_changeCount;
}

void PreferenceStore::Set(std::string_view key, Value value)
{
    // A value still being made is replaced, even by the one it replaced.
    bool wasSoon = m_soon.erase(std::string(key)) > 0;
    auto found = m_values.find(key);
    if (found != m_values.end()) {
        // Games set the same values every frame; those must not cost a disk write.
        bool same = std::visit([&](const auto& v) { return IsSameValue(found->second, v); }, value);
        if (same && !wasSoon)
            return;
        found->second = std::move(value);
    } else {
        m_values.emplace(std::string(key), std::move(value));
    }
    m_pendingKeys.emplace(key);
    ++m_changeCount;
}

void PreferenceStore::DeleteKey(std::string_view key)
{
    if (m_soon.erase(std::string(key)) > 0) {
        m_pendingKeys.emplace(key);
        ++m_changeCount;
    }
    auto found = m_values.find(key);
    auto skipped = m_skippedKeys.find(key);
    if (found == m_values.end() && skipped == m_skippedKeys.end())
        return;
    if (found != m_values.end())
        m_values.erase(found);
    if (skipped != m_skippedKeys.end())
        m_skippedKeys.erase(skipped);
    m_pendingKeys.emplace(key);
    ++m_changeCount;
}

void PreferenceStore::DeleteAll()
{
    m_values.clear();
    m_soon.clear();
    m_skippedKeys.clear();
    m_pendingKeys.clear();
    m_pendingDeleteAll = true;
    ++m_changeCount;
}

bool PreferenceStore::HasUnflushedChanges() const { return m_pendingDeleteAll || !m_pendingKeys.empty(); }

bool PreferenceStore::IsSavingPaused() const
{
    // A background write that failed shows at once, and the next flush takes it.
    return m_paused || m_readOnly || (m_writer.joinable() && m_writerOutcome.load() == Outcome::Failed);
}

void PreferenceStore::SetClockForTesting(std::function<double()> clock)
{
    m_clock = std::move(clock);
    // A retry timed by the old clock is due at once by the new one.
    m_retryAt = Now();
}

double PreferenceStore::Now() const { return m_clock ? m_clock() : SteadySeconds(); }

bool PreferenceStore::Flush()
{
    TakeBackgroundWrite(false);
    if (!HasUnflushedChanges() && !m_paused)
        return !IsWriting();
    if (m_inMemory) {
        SettleSoonValues();
        if (IsWriting() || !m_soon.empty())
            return false;
        m_pendingKeys.clear();
        m_pendingDeleteAll = false;
        return true;
    }
    // While paused, a retry is tried only when it is due: the frames between
    // cost nothing.
    if (m_paused && Now() < m_retryAt)
        return false;
    // A write already under way takes these changes next; values still being
    // made are large, and go in the background too.
    if (IsWriting())
        return false;
    if (PendingHasSoonValues()) {
        StartBackgroundWrite();
        return false;
    }
    return TryWrite(0);
}

void PreferenceStore::FlushInBackground()
{
    TakeBackgroundWrite(false);
    if (IsWriting() || !HasUnflushedChanges())
        return;
    if (m_inMemory) {
        (void)Flush();
        return;
    }
    if (m_paused && Now() < m_retryAt)
        return;
    StartBackgroundWrite();
}

bool PreferenceStore::FlushAtExit(double seconds)
{
    TakeBackgroundWrite(true);
    if (m_inMemory) {
        for (auto& [key, soon] : m_soon)
            soon.wait();
        return Flush();
    }
    if (!HasUnflushedChanges())
        return true;
    m_waitedAtExit = true;
    return TryWrite(static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000));
}

bool PreferenceStore::PendingHasSoonValues() const
{
    for (const std::string& key : m_pendingKeys) {
        if (m_soon.count(key))
            return true;
    }
    return false;
}

PreferenceStore::Batch PreferenceStore::TakePending() const
{
    Batch batch;
    batch.deleteAll = m_pendingDeleteAll;
    batch.changes.reserve(m_pendingKeys.size());
    for (const std::string& key : m_pendingKeys) {
        Change change {key, std::nullopt, std::nullopt};
        if (auto soon = m_soon.find(key); soon != m_soon.end())
            change.soon = soon->second;
        if (auto found = m_values.find(key); found != m_values.end())
            change.value = found->second;
        batch.changes.push_back(std::move(change));
    }
    return batch;
}

void PreferenceStore::StartBackgroundWrite()
{
    if (!kCanStartThreads) {
        (void)TryWrite(0);
        return;
    }
    if (m_readOnly && !ReopenForWriting()) {
        PauseSaving("it can only be read");
        return;
    }
    m_writing = TakePending();
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    m_writerOutcome = Outcome::Running;
    m_writerError.clear();
    m_writer = std::thread([this] {
        std::string error;
        bool written = WriteBatch(m_writing, error);
        m_writerError = std::move(error);
        m_writerOutcome = written ? Outcome::Written : Outcome::Failed;
    });
}

void PreferenceStore::TakeBackgroundWrite(bool wait)
{
    if (!m_writer.joinable() || (!wait && m_writerOutcome.load() == Outcome::Running))
        return;
    m_writer.join();
    const bool written = m_writerOutcome.load() == Outcome::Written;
    Batch batch = std::move(m_writing);
    m_writing = {};
    if (written) {
        SavingWorks();
    } else {
        // Its changes are pending again; the cache holds them, or newer ones.
        m_pendingDeleteAll = m_pendingDeleteAll || batch.deleteAll;
        for (Change& change : batch.changes)
            m_pendingKeys.insert(std::move(change.key));
        PauseSaving(m_writerError);
    }
    SettleSoonValues();
}

void PreferenceStore::SettleSoonValues()
{
    for (auto it = m_soon.begin(); it != m_soon.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        if (const std::optional<std::string>& made = it->second.get())
            m_values.insert_or_assign(it->first, *made);
        it = m_soon.erase(it);
    }
}

bool PreferenceStore::TryWrite(int busyMilliseconds)
{
    TakeBackgroundWrite(true);
    std::string error;
    bool written = false;
    if (m_readOnly && !ReopenForWriting()) {
        error = "it can only be read";
    } else if (HasUnflushedChanges()) {
        sqlite3_busy_timeout(m_db.get(), busyMilliseconds);
        written = WriteBatch(TakePending(), error);
        sqlite3_busy_timeout(m_db.get(), 0);
    } else {
        written = true;
    }
    if (!written) {
        PauseSaving(error);
        return false;
    }
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    SavingWorks();
    SettleSoonValues();
    return true;
}

void PreferenceStore::PauseSaving(const std::string& error)
{
    if (!m_paused)
        Debug::Log("Saving is paused: cannot write preferences to " + m_path + " (" + error
            + "); the changes are kept in " + RecoveryPath() + " and retried");
    m_paused = true;
    m_retryDelay = m_retryDelay > 0 ? std::min(m_retryDelay * 2, kLongestRetrySeconds) : kFirstRetrySeconds;
    m_retryAt = Now() + m_retryDelay;
    WriteRecovery();
}

void PreferenceStore::SavingWorks()
{
    if (m_paused)
        Debug::Log("Saving works again: every change is written to " + m_path);
    m_paused = false;
    m_retryDelay = 0;
    std::error_code removeError;
    if (std::filesystem::remove(RecoveryPath(), removeError))
        m_recoveredChangeCount = 0;
}

bool PreferenceStore::ReopenForWriting()
{
    // The file was checked when it was first read; a retry in the middle of
    // play must be quick.
    OpenAttempt writer = TryOpen(m_path, PathExists(m_path), Access::ReadWrite, 0, !m_db);
    if (!writer.store)
        return false;
    Adopt(*writer.store);
    return true;
}

void PreferenceStore::Adopt(PreferenceStore& opened)
{
    // Rows this store never loaded (it could not read the file) come from the
    // file; what this store has changed since stays as it is.
    for (auto& [key, value] : opened.m_values) {
        if (!m_pendingKeys.count(key) && !m_pendingDeleteAll)
            m_values.insert_or_assign(key, value);
    }
    m_skippedKeys.insert(opened.m_skippedKeys.begin(), opened.m_skippedKeys.end());
    m_begin = std::move(opened.m_begin);
    m_commit = std::move(opened.m_commit);
    m_rollback = std::move(opened.m_rollback);
    m_upsert = std::move(opened.m_upsert);
    m_delete = std::move(opened.m_delete);
    m_deleteAll = std::move(opened.m_deleteAll);
    m_db = std::move(opened.m_db);
    m_readOnly = false;
}

void PreferenceStore::WriteRecovery()
{
    if (m_recoveredChangeCount == m_changeCount && PathExists(RecoveryPath()))
        return;
    std::vector<RecoveredChange> changes;
    for (const std::string& key : m_pendingKeys) {
        if (auto soon = m_soon.find(key); soon != m_soon.end()) {
            if (const std::optional<std::string>& made = soon->second.get()) {
                changes.push_back({RecoveredChange::Op::Set, key, *made});
                continue;
            }
        }
        auto found = m_values.find(key);
        if (found == m_values.end())
            changes.push_back({RecoveredChange::Op::Delete, key, {}});
        else
            changes.push_back({RecoveredChange::Op::Set, key, found->second});
    }
    std::string error;
    if (!WriteFileAtomically(RecoveryPath(), FormatRecovery(m_pendingDeleteAll, changes), error)) {
        if (!m_recoveryFailureLogged)
            Debug::Log("Cannot keep the unsaved changes in " + RecoveryPath() + " either (" + error
                + "); they stay in memory and are retried");
        m_recoveryFailureLogged = true;
        return;
    }
    m_recoveryFailureLogged = false;
    m_recoveredChangeCount = m_changeCount;
}

// Changes an earlier run could not save are newer than the file's rows: they
// go on top, and are written with the next flush that can write.
void PreferenceStore::MergeRecovery()
{
    const std::string path = RecoveryPath();
    if (!PathExists(path))
        return;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::optional<std::vector<RecoveredChange>> changes = in.bad() ? std::nullopt : ParseRecovery(bytes, error);
    if (!changes) {
        Debug::Log("The recovery file " + path + " cannot be read (" + (error.empty() ? "read error" : error)
            + "); it is left as it is");
        return;
    }
    for (RecoveredChange& c : *changes) {
        switch (c.op) {
        case RecoveredChange::Op::DeleteAll: DeleteAll(); break;
        case RecoveredChange::Op::Delete: DeleteKey(c.key); break;
        case RecoveredChange::Op::Set: Set(c.key, std::move(c.value)); break;
        }
    }
    // The file holds exactly these changes.
    m_recoveredChangeCount = m_changeCount;
    Debug::Log("Merged " + std::to_string(changes->size()) + " changes kept in " + path + " by a run that could not save them");
    // Written at once where the store can write; otherwise they stay pending
    // and in the recovery file.
    if (!m_readOnly)
        (void)TryWrite(BusyTimeoutMilliseconds);
}

bool PreferenceStore::WriteBatch(const Batch& batch, std::string& error)
{
    sqlite3* db = m_db.get();
    auto rollback = [&] {
        if (sqlite3_get_autocommit(db))
            return;
        std::string rollbackError;
        if (!StepDone(db, m_rollback.get(), rollbackError))
            error += "; rollback failed: " + rollbackError;
    };
    if (!StepDone(db, m_begin.get(), error))
        return false;
    if (batch.deleteAll && !StepDone(db, m_deleteAll.get(), error)) {
        rollback();
        return false;
    }
    for (const Change& change : batch.changes) {
        const Value* value = change.value ? &*change.value : nullptr;
        std::optional<Value> made;
        if (change.soon) {
            // Waits for the value here, off the frame loop; one that could
            // not be made leaves the key as the cache had it.
            if (const std::optional<std::string>& text = change.soon->get())
                made = *text;
            if (made)
                value = &*made;
            else if (!value)
                continue;
        }
        if (!value) {
            if (!BindText(m_delete.get(), 1, change.key)) {
                error = sqlite3_errmsg(db);
                rollback();
                return false;
            }
            if (!StepDone(db, m_delete.get(), error)) {
                rollback();
                return false;
            }
            continue;
        }
        sqlite3_stmt* upsert = m_upsert.get();
        bool bound = BindText(upsert, 1, change.key);
        if (const int* number = std::get_if<int>(value))
            bound = bound && BindText(upsert, 2, "int") && sqlite3_bind_int(upsert, 3, *number) == SQLITE_OK;
        else if (const float* real = std::get_if<float>(value))
            bound = bound && BindText(upsert, 2, "float") && sqlite3_bind_double(upsert, 3, static_cast<double>(*real)) == SQLITE_OK;
        else
            bound = bound && BindText(upsert, 2, "string") && BindText(upsert, 3, std::get<std::string>(*value));
        if (!bound) {
            error = sqlite3_errmsg(db);
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
            rollback();
            return false;
        }
        if (!StepDone(db, upsert, error)) {
            rollback();
            return false;
        }
    }
    if (!StepDone(db, m_commit.get(), error)) {
        rollback();
        return false;
    }
    return true;
}
