/*
 * Turns the stored text into a table of page hashes and picture numbers, hands out numbers from it
 * and writes it back. Parse keeps only well-formed, unrepeated pieces; Load adds the logging and
 * marks the table changed when something was dropped. Assign and Remove alter the table in memory
 * and set the same mark, which Save looks at, so a change reaches the store only once Save is
 * called.
 */
#include "app/OwnPageNumbers.h"

#include "app/ImageManager.h"
#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

#include <algorithm>
#include <charconv>
#include <set>

bool OwnPageNumbers::IsHash(std::string_view text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

OwnPageNumbers OwnPageNumbers::Parse(std::string_view stored, std::vector<std::string>* dropped)
{
    OwnPageNumbers table;
    // Both sets serve only to spot repeats; the hashes are views into `stored`, while the table
    // gets its own copies.
    std::set<std::string_view> hashes;
    std::set<int32_t> numbers;
    size_t start = 0;
    // Since start may equal the size, a trailing ';' yields one last empty piece, which fails
    // IsHash and is dropped.
    while (start <= stored.size() && !stored.empty()) {
        size_t end = std::min(stored.find(';', start), stored.size());
        std::string_view piece = stored.substr(start, end - start);
        start = end + 1;
        size_t colon = piece.find(':');
        std::string_view hash = piece.substr(0, colon);
        std::string_view digits = colon == std::string_view::npos ? std::string_view {} : piece.substr(colon + 1);
        int32_t number = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 10);
        // from_chars stops at the first character it cannot use, so "1000x" reads as 1000; only
        // the ptr test turns it away.
        const bool isNumber = !digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size()
            && number >= ImageManager::kFirstOwnPageNumber;
        if (!IsHash(hash) || !isNumber || hashes.count(hash) || numbers.count(number)) {
            if (dropped)
                dropped->emplace_back(piece);
            continue;
        }
        hashes.insert(hash);
        numbers.insert(number);
        table.m_entries.push_back({std::string(hash), number});
    }
    return table;
}

OwnPageNumbers OwnPageNumbers::Load(const PreferenceStore& prefs)
{
    const std::string stored = prefs.GetString(kKey);
    std::vector<std::string> dropped;
    OwnPageNumbers table = Parse(stored, &dropped);
    if (!dropped.empty()) {
        std::string list;
        for (const std::string& piece : dropped)
            list += (list.empty() ? "'" : ", '") + piece + "'";
        Debug::Log(std::string("The stored own pages table has pieces that are not a page and its own number (") + list
            + "); those pages are numbered again when next seen");
        // Makes the next Save write the table without the dropped pieces.
        table.m_changed = true;
    }
    return table;
}

std::string OwnPageNumbers::Format() const
{
    std::string out;
    for (const Entry& entry : m_entries) {
        if (!out.empty())
            out += ';';
        out += entry.hash + ':' + std::to_string(entry.number);
    }
    return out;
}

void OwnPageNumbers::Save(PreferenceStore& prefs)
{
    if (!m_changed)
        return;
    prefs.SetString(kKey, Format());
    m_changed = false;
}

std::optional<int32_t> OwnPageNumbers::NumberOf(std::string_view hash) const
{
    for (const Entry& entry : m_entries) {
        if (entry.hash == hash)
            return entry.number;
    }
    return std::nullopt;
}

int32_t OwnPageNumbers::Assign(const std::string& hash, const std::function<bool(int32_t)>& isInUse)
{
    // A known page keeps its number without isInUse being asked, so its own stored colouring
    // cannot cost it that number.
    if (std::optional<int32_t> known = NumberOf(hash))
        return *known;
    std::set<int32_t> taken;
    for (const Entry& entry : m_entries)
        taken.insert(entry.number);
    int32_t number = ImageManager::kFirstOwnPageNumber;
    // With 1000 and 1002 taken the result is 1001, or 1003 if isInUse claims 1001.
    while (taken.count(number) || (isInUse && isInUse(number)))
        ++number;
    m_entries.push_back({hash, number});
    m_changed = true;
    return number;
}

void OwnPageNumbers::Remove(std::string_view hash)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [hash](const Entry& e) { return e.hash == hash; });
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    m_changed = true;
}
