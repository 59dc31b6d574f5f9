#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// SHA-256 of a byte stream, fed in pieces. The family's pages are known by
// the hash of their file's bytes: the same picture under two names is one
// page, and a picture keeps its number and its cached line art when renamed.
class Sha256 {
public:
    Sha256();
    void Update(std::span<const uint8_t> bytes);
    // The digest; the object then starts afresh.
    [[nodiscard]] std::array<uint8_t, 32> Finish();

    // Lowercase hex of the digest of `bytes`.
    [[nodiscard]] static std::string HexOf(std::span<const uint8_t> bytes);
    [[nodiscard]] static std::string Hex(const std::array<uint8_t, 32>& digest);

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_block;
    size_t m_blockSize;
    uint64_t m_length;
};
