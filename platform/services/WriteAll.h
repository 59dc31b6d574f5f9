#pragma once

#include <cstdint>
#include <span>

// Writes every byte to the descriptor, resuming after interruptions and short
// writes; false when the system refuses (disk full, closed descriptor).
[[nodiscard]] bool WriteAll(int fd, std::span<const uint8_t> data);
