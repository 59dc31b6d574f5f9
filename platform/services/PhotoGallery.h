#pragma once

#include <cstdint>
#include <span>
#include <string>

class Texture;

// Saves a child's picture where the device keeps photos.
class PhotoGallery {
public:
    enum class Permission { Denied, Granted, ShouldAsk };

    virtual ~PhotoGallery() = default;

    // Saves image as a PNG in album. fileNamePattern names the file with "{0}"
    // standing for the smallest number from 1 up not yet taken, e.g.
    // "My img {0}.png". Granted when the picture was saved; ShouldAsk when the
    // user has not decided yet and nothing was saved; Denied otherwise.
    virtual Permission SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern) = 0;
    // Saves a file already encoded (an animated PNG, say) in album, named
    // and answered as SaveImage does.
    virtual Permission SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern) = 0;
};
