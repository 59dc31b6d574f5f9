#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The game's key/value preferences: ints, floats and strings under arbitrary
// string keys. Reads come from a cache loaded at open; setters only touch the
// cache until Flush writes every pending change in one SQLite transaction.
// The file holds a single "prefs" table so any SQLite tool can inspect it.
// Not thread-safe: the frame loop owns it.
class PreferenceStore {
    struct Private {
        explicit Private() = default;
    };

public:
    // Keeps values for the lifetime of the object only; Flush always succeeds.
    // For unit tests, and for the game when the file store cannot be opened.
    [[nodiscard]] static std::unique_ptr<PreferenceStore> OpenInMemory();
    // Opens or creates the store at path (e.g. DATA/prefs.sqlite3). A damaged or
    // foreign file is renamed to "<path>.corrupt-YYYYMMDD-HHMMSS" and an empty
    // store is created in its place. Null (after logging) when no store can be
    // created there, e.g. the folder is not writable or the file is in use.
    [[nodiscard]] static std::unique_ptr<PreferenceStore> Open(const std::string& path);

    explicit PreferenceStore(Private);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    // Flushes; a failure is logged and the pending changes are lost.
    ~PreferenceStore();

    bool HasKey(std::string_view key) const;
    // The getters return the default when the key is absent or holds another kind.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Each setter replaces any value of any kind under the key.
    void SetInt(std::string_view key, int value);
    // NaN cannot be stored (SQLite turns it into NULL); it is logged and ignored.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last flush in one transaction. A value is
    // durable once this has returned true. On failure (disk full, read-only,
    // locked by another program) the reason is logged and the changes stay
    // pending, so a later call retries them.
    [[nodiscard]] bool Flush();
    bool HasUnflushedChanges() const;

private:
    using Value = std::variant<int, float, std::string>;
    enum class OpenFailure { Damaged, Unavailable };
    struct OpenAttempt;
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    static OpenAttempt TryOpen(const std::string& path, bool fileExisted);
    [[nodiscard]] bool CheckSchema(bool& needsTable, std::string& error);
    [[nodiscard]] bool Configure(bool needsTable, std::string& error);
    [[nodiscard]] bool PrepareStatements(std::string& error);
    [[nodiscard]] bool LoadRows(std::string& error);
    [[nodiscard]] bool WritePending(std::string& error);
    void Set(std::string_view key, Value value);

    std::string m_path;
    std::map<std::string, Value, std::less<>> m_values;
    // Keys changed or deleted since the last successful flush.
    std::set<std::string, std::less<>> m_pendingKeys;
    // Keys of rows skipped at load, so DeleteKey still removes them from the file.
    std::set<std::string, std::less<>> m_skippedKeys;
    bool m_pendingDeleteAll = false;
    // A failing flush is retried often; its reason is logged only when it changes.
    std::string m_lastFlushError;
    // Null for the in-memory store. Declared before the statements so that
    // they are finalized before the connection closes.
    DatabaseHandle m_db;
    Statement m_begin;
    Statement m_commit;
    Statement m_rollback;
    Statement m_upsert;
    Statement m_delete;
    Statement m_deleteAll;
};
