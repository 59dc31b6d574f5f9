/*
 * Makes test pages whose pixels tell them apart, and handles raw files and their modification
 * times. The streams are binary, so bytes are stored and read back without newline translation.
 */
#include "support/PageFiles.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

Texture NumberedPage(int width, int height, int n)
{
    Texture texture(width, height);
    for (Color32& p : texture.Pixels())
        p = Color32(255, 255, 255, 255);
    for (int y = 0; y < height; ++y)
        texture.SetPixel(n % width, y, Color32(0, 0, 0, 255));
    // Written after the stripe, which covers this pixel when n is a multiple of width. At width
    // 10, pages 13 and 23 share stripe column 3 but differ here.
    texture.SetPixel(0, 0, Color32(static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 7, 255));
    return texture;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void SetAge(const std::string& path, int hoursAgo)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}
