#pragma once

#include "platform/services/PhotoGallery.h"

#include <string>
#include <string_view>

// Desktop gallery: each album is a folder under the pictures folder.
class FolderPhotoGallery final : public PhotoGallery {
public:
    explicit FolderPhotoGallery(std::string picturesDir);

    // Creates picturesDir/album as needed. Denied (logged) when album or the
    // pattern could leave that folder (a path separator or "..") or has no
    // "{0}", or when the folder cannot be written.
    Permission SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern) override;
    Permission SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern) override;

    // The pattern with every "{0}" replaced by number.
    static std::string FileNameFor(std::string_view fileNamePattern, int number);

private:
    std::string m_picturesDir;
};
