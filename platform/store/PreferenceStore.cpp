#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {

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

// Errors that say nothing about the file itself: it is in use, or the system
// refuses the access. Moving such a file aside would hide a child's progress.
bool IsEnvironmentError(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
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

PreferenceStore::PreferenceStore(Private) { }

PreferenceStore::~PreferenceStore()
{
    if (HasUnflushedChanges() && !Flush())
        Debug::Log("Preference store " + m_path + " closed with unsaved changes; they are lost");
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory()
{
    auto store = std::make_unique<PreferenceStore>(Private {});
    store->m_path = "(in memory)";
    return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path)
{
    bool existed = PathExists(path);
    OpenAttempt attempt = TryOpen(path, existed);
    if (attempt.store)
        return std::move(attempt.store);

    if (attempt.failure == OpenFailure::Unavailable) {
        Debug::Log("Cannot open the preference store " + path + " (" + attempt.reason
            + "); preferences cannot be saved there");
        return nullptr;
    }

    std::string moveError;
    std::optional<std::string> movedTo = MoveAside(path, moveError);
    if (!movedTo) {
        Debug::Log("Preference store " + path + " is damaged (" + attempt.reason + ") and could not be moved aside ("
            + moveError + "); preferences cannot be saved there");
        return nullptr;
    }

    OpenAttempt fresh = TryOpen(path, false);
    if (!fresh.store) {
        Debug::Log("Preference store " + path + " was damaged (" + attempt.reason + ") and moved to " + *movedTo
            + ", but a new one cannot be created (" + fresh.reason + ")");
        return nullptr;
    }
    Debug::Log("Preference store " + path + " was damaged (" + attempt.reason + "); moved it to " + *movedTo
        + " and started with empty preferences");
    return std::move(fresh.store);
}

PreferenceStore::OpenAttempt PreferenceStore::TryOpen(const std::string& path, bool fileExisted)
{
    auto store = std::make_unique<PreferenceStore>(Private {});
    store->m_path = path;
    auto fail = [&](int code, std::string reason) {
        bool environment = !fileExisted || IsEnvironmentError(code);
        return OpenAttempt { nullptr, environment ? OpenFailure::Unavailable : OpenFailure::Damaged,
            std::move(reason) };
    };

    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    store->m_db.reset(raw);
    if (code != SQLITE_OK)
        return fail(code, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
    sqlite3* db = store->m_db.get();
    sqlite3_busy_timeout(db, BusyTimeoutMilliseconds);

    // Only reads until the file is known to be ours, so a file that gets moved
    // aside keeps its original bytes. Closing would otherwise checkpoint its
    // write-ahead log into it and delete the log, which may hold the newest data.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    std::string error;
    bool needsTable = false;
    if (!store->CheckSchema(needsTable, error))
        return fail(sqlite3_errcode(db), error);
    if (!store->Configure(needsTable, error) || !store->PrepareStatements(error) || !store->LoadRows(error))
        return fail(sqlite3_errcode(db), error);
    // A good store is folded back into one file at close, for inspection tools.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    return OpenAttempt { std::move(store), OpenFailure::Damaged, {} };
}

bool PreferenceStore::CheckSchema(bool& needsTable, std::string& error)
{
    sqlite3* db = m_db.get();
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(db);
        return Statement(raw);
    };

    Statement check = prepare("PRAGMA quick_check");
    if (!check)
        return false;
    int code = SQLITE_OK;
    while ((code = sqlite3_step(check.get())) == SQLITE_ROW) {
        std::string line = ColumnText(check.get(), 0);
        if (line != "ok") {
            error = "integrity check failed: " + line;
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
            error = "it holds tables " + others + " and no preferences";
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
        return false;
    }
    return true;
}

bool PreferenceStore::Configure(bool needsTable, std::string& error)
{
    sqlite3* db = m_db.get();
    if (sqlite3_db_readonly(db, "main") == 1) {
        if (needsTable) {
            error = "the file is read-only and has no preferences table";
            return false;
        }
        Debug::Log("Preference store " + m_path + " is read-only; changes cannot be saved");
        return true;
    }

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

bool PreferenceStore::HasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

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

void PreferenceStore::Set(std::string_view key, Value value)
{
    auto found = m_values.find(key);
    if (found != m_values.end()) {
        // Games set the same values every frame; those must not cost a disk write.
        bool same = std::visit([&](const auto& v) { return IsSameValue(found->second, v); }, value);
        if (same)
            return;
        found->second = std::move(value);
    } else {
        m_values.emplace(std::string(key), std::move(value));
    }
    m_pendingKeys.emplace(key);
}

void PreferenceStore::DeleteKey(std::string_view key)
{
    auto found = m_values.find(key);
    auto skipped = m_skippedKeys.find(key);
    if (found == m_values.end() && skipped == m_skippedKeys.end())
        return;
    if (found != m_values.end())
        m_values.erase(found);
    if (skipped != m_skippedKeys.end())
        m_skippedKeys.erase(skipped);
    m_pendingKeys.emplace(key);
}

void PreferenceStore::DeleteAll()
{
    m_values.clear();
    m_skippedKeys.clear();
    m_pendingKeys.clear();
    m_pendingDeleteAll = true;
}

bool PreferenceStore::HasUnflushedChanges() const { return m_pendingDeleteAll || !m_pendingKeys.empty(); }

bool PreferenceStore::Flush()
{
    if (!HasUnflushedChanges())
        return true;
    std::string error;
    if (m_db && !WritePending(error)) {
        if (!sqlite3_get_autocommit(m_db.get())) {
            std::string rollbackError;
            if (!StepDone(m_db.get(), m_rollback.get(), rollbackError))
                error += "; rollback failed: " + rollbackError;
        }
        if (error != m_lastFlushError)
            Debug::Log("Cannot save preferences to " + m_path + " (" + error + "); the changes are kept and retried at the next save");
        m_lastFlushError = error;
        return false;
    }
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    m_lastFlushError.clear();
    return true;
}

bool PreferenceStore::WritePending(std::string& error)
{
    sqlite3* db = m_db.get();
    if (!StepDone(db, m_begin.get(), error))
        return false;
    if (m_pendingDeleteAll && !StepDone(db, m_deleteAll.get(), error))
        return false;
    for (const std::string& key : m_pendingKeys) {
        auto found = m_values.find(key);
        if (found == m_values.end()) {
            if (!BindText(m_delete.get(), 1, key)) {
                error = sqlite3_errmsg(db);
                return false;
            }
            if (!StepDone(db, m_delete.get(), error))
                return false;
            continue;
        }
        sqlite3_stmt* upsert = m_upsert.get();
        const Value& value = found->second;
        bool bound = BindText(upsert, 1, key);
        if (const int* number = std::get_if<int>(&value))
            bound = bound && BindText(upsert, 2, "int") && sqlite3_bind_int(upsert, 3, *number) == SQLITE_OK;
        else if (const float* real = std::get_if<float>(&value))
            bound = bound && BindText(upsert, 2, "float") && sqlite3_bind_double(upsert, 3, static_cast<double>(*real)) == SQLITE_OK;
        else
            bound = bound && BindText(upsert, 2, "string") && BindText(upsert, 3, std::get<std::string>(value));
        if (!bound) {
            error = sqlite3_errmsg(db);
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
            return false;
        }
        if (!StepDone(db, upsert, error))
            return false;
    }
    return StepDone(db, m_commit.get(), error);
}
