#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PreferenceStore;

// The picture numbers of the family's own pages, kept in the preference
// store under "OwnPages" as "hash:number;hash:number;..." (the SHA-256 of
// the page's file in lowercase hex, the number in decimal), in the order the
// pages were first seen, which is their order in the gallery. A page keeps
// its number for as long as it is in the table; a new page takes the
// smallest number from ImageManager::kFirstOwnPageNumber up that no page in
// the table has (and that the caller holds no record under), and goes last.
class OwnPageNumbers {
public:
    static constexpr const char* kKey = "OwnPages";

    struct Entry {
        std::string hash;
        int32_t number = 0;
        bool operator==(const Entry&) const = default;
    };

    // The stored table. A piece that is not a hash and a number in range,
    // or repeats a hash or a number already read, is dropped (its page gets
    // a number again when it is next seen), and the drop is logged once.
    [[nodiscard]] static OwnPageNumbers Load(const PreferenceStore& prefs);
    [[nodiscard]] static OwnPageNumbers Parse(std::string_view stored, std::vector<std::string>* dropped = nullptr);
    std::string Format() const;
    // Writes the table if it changed since it was loaded or last saved (a
    // dropped piece counts as a change).
    void Save(PreferenceStore& prefs);

    const std::vector<Entry>& Entries() const { return m_entries; }
    std::optional<int32_t> NumberOf(std::string_view hash) const;
    // The page's number: its own, or for a new page the smallest one that
    // no page has and `isInUse` (when given) does not claim.
    int32_t Assign(const std::string& hash, const std::function<bool(int32_t)>& isInUse = {});
    // Takes the page out; its number is free again.
    void Remove(std::string_view hash);

    // 64 lowercase hex digits.
    static bool IsHash(std::string_view text);

private:
    std::vector<Entry> m_entries;
    bool m_changed = false;
};
