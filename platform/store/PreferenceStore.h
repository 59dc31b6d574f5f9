#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <cstdint>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The game's key/value preferences: ints, floats and strings under arbitrary
// string keys. Reads come from a cache loaded at open; setters only touch the
// cache until Flush writes every pending change in one SQLite transaction.
// The file holds a single "prefs" table so any SQLite tool can inspect it.
// Not thread-safe: the frame loop owns it. Large values can be made and
// written off the frame loop (SetStringSoon, FlushInBackground); the store
// then uses a thread of its own for them.
class PreferenceStore {
    struct Private {
        explicit Private() = default;
    };

public:
    // Keeps values for the lifetime of the object only; Flush always succeeds.
    // For unit tests, and for the game when the file store cannot be opened.
    [[nodiscard]] static std::unique_ptr<PreferenceStore> OpenInMemory();
    // Opens or creates the store at path (e.g. DATA/prefs.sqlite3). Only a
    // file SQLite finds damaged (or another program's database) is renamed to
    // "<path>.corrupt-YYYYMMDD-HHMMSS" and an empty store created in its place.
    // Any other failure (a full disk, a read-only folder, a lock held by
    // another program, a dangling link) leaves the file where it is: the store
    // then reads what it can, read-only, and keeps saving paused (see
    // IsSavingPaused) until a later flush can reopen it for writing. Changes a
    // run could not save are kept in "<path>.recovery" and merged, newest
    // first, by the next open that can write.
    [[nodiscard]] static std::unique_ptr<PreferenceStore> Open(const std::string& path);

    explicit PreferenceStore(Private);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    // Flushes as FlushAtExit does.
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
    // A string that another thread is still making (a picture being
    // encoded): the key reads as set at once, and reading its value waits
    // for it. A value that comes out empty (nullopt) leaves the key as it
    // was. Any later change of the key replaces it.
    void SetStringSoon(std::string_view key, std::shared_future<std::optional<std::string>> value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last flush in one transaction. A value is
    // durable once this has returned true. It never waits for another
    // program's lock, so it can run every frame. On failure (disk full,
    // read-only, locked by another program) saving is paused: the reason is
    // logged once, the changes stay pending and are kept in the recovery
    // file, and later calls return false at once until a retry is due (after
    // half a second, doubling up to four); the first retry that succeeds logs
    // that saving works again.
    // Pending values still being made (SetStringSoon) are never waited for
    // here: while they are, or while a background write runs, the changes go
    // with a write in the background and this returns false.
    [[nodiscard]] bool Flush();
    // Writes every pending change on the store's own thread and returns at
    // once; values still being made are waited for there. The outcome is
    // taken by the next call on the store: a failed write pauses saving just
    // as a failed Flush does, and its changes stay pending and in the
    // recovery file. While saving is paused, the retries keep their schedule.
    void FlushInBackground();
    // A background write is under way (or done and not yet taken).
    bool IsWriting() const { return m_writer.joinable(); }
    // The last flush, when the program stops: waits for a background write
    // and for values still being made, then up to `seconds` for another
    // program's lock; what still cannot be written stays in the recovery file.
    [[nodiscard]] bool FlushAtExit(double seconds = 2.0);
    // Changes not yet written, nor handed to a background write.
    bool HasUnflushedChanges() const;
    // True while changes cannot be written (a failed flush, or a store that
    // could only be opened read-only or not at all), so that the game can
    // tell a grown-up that saving is paused.
    bool IsSavingPaused() const;
    // The clock the retries are timed by, in seconds (a steady clock unless a
    // test sets its own).
    void SetClockForTesting(std::function<double()> clock);
    std::string RecoveryPath() const { return m_path + ".recovery"; }

private:
    using Value = std::variant<int, float, std::string>;
    enum class OpenFailure { Damaged, Unavailable };
    enum class Access { ReadWrite, ReadOnly, ReadOnlyUnlocked };
    struct OpenAttempt;
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    static OpenAttempt TryOpen(const std::string& path, bool fileExisted, Access access, int busyMilliseconds, bool checkFile = true);
    [[nodiscard]] bool CheckSchema(bool& needsTable, bool& damaged, bool checkFile, std::string& error);
    [[nodiscard]] bool Configure(bool needsTable, std::string& error);
    [[nodiscard]] bool PrepareStatements(std::string& error);
    [[nodiscard]] bool LoadRows(std::string& error);
    using Soon = std::shared_future<std::optional<std::string>>;
    // One key of a write: its value, or none for a delete, or the value still
    // being made.
    struct Change {
        std::string key;
        std::optional<Value> value;
        std::optional<Soon> soon;
    };
    struct Batch {
        bool deleteAll = false;
        std::vector<Change> changes;
    };
    [[nodiscard]] Batch TakePending() const;
    [[nodiscard]] bool WriteBatch(const Batch& batch, std::string& error);
    [[nodiscard]] bool TryWrite(int busyMilliseconds);
    // After a write that failed: logged once, retried later, kept in the
    // recovery file.
    void PauseSaving(const std::string& error);
    void SavingWorks();
    bool PendingHasSoonValues() const;
    void StartBackgroundWrite();
    // Takes the outcome of a background write; waits for it when `wait`.
    void TakeBackgroundWrite(bool wait);
    // Values made since they were set move into the cache.
    void SettleSoonValues();
    // Takes the connection of a store opened for writing; rows of the file
    // this store has not loaded or changed are taken too.
    void Adopt(PreferenceStore& opened);
    [[nodiscard]] bool ReopenForWriting();
    void WriteRecovery();
    void MergeRecovery();
    double Now() const;
    void Set(std::string_view key, Value value);

    std::string m_path;
    std::map<std::string, Value, std::less<>> m_values;
    // Values still being made; a key here reads as this, over m_values.
    std::map<std::string, Soon, std::less<>> m_soon;
    // Keys changed or deleted since the last successful flush.
    std::set<std::string, std::less<>> m_pendingKeys;
    // Keys of rows skipped at load, so DeleteKey still removes them from the file.
    std::set<std::string, std::less<>> m_skippedKeys;
    bool m_pendingDeleteAll = false;
    // Counts changes, so the recovery file is rewritten only when they move on.
    uint64_t m_changeCount = 0;
    uint64_t m_recoveredChangeCount = 0;
    // Saving paused: since when a retry is due, and the wait before the next.
    bool m_paused = false;
    double m_retryAt = 0;
    double m_retryDelay = 0;
    bool m_recoveryFailureLogged = false;
    bool m_waitedAtExit = false;
    // Opened read-only, or not at all (the connection is null then): writes
    // wait for a flush that can reopen the file for writing.
    bool m_readOnly = false;
    bool m_inMemory = false;
    std::function<double()> m_clock;
    // The background write: the connection and its statements belong to the
    // writer thread while it runs, and are touched by the frame loop only
    // once it has been joined.
    std::thread m_writer;
    enum class Outcome { Running, Written, Failed };
    std::atomic<Outcome> m_writerOutcome {Outcome::Running};
    std::string m_writerError;
    Batch m_writing;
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
