#pragma once

#include "platform/graphics/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

// Files for the family's own pages, as the tests make them.

// A page unlike any other of the same size: a black stripe at a place set by
// `n` on white, and `n` in the first pixel.
Texture NumberedPage(int width, int height, int n);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Sets the file's modification time this many hours back.
void SetAge(const std::string& path, int hoursAgo);
