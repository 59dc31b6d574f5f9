#pragma once

#include "platform/graphics/Texture.h"
#include "platform/services/PhotoGallery.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Test double: answers with a settable permission and, when it grants,
// keeps a copy of each picture it was given.
class MemoryPhotoGallery final : public PhotoGallery {
public:
    struct SavedImage {
        std::string album;
        std::string fileNamePattern;
        Texture image;
    };
    struct SavedFile {
        std::string album;
        std::string fileNamePattern;
        std::vector<uint8_t> bytes;
    };

    explicit MemoryPhotoGallery(Permission permission = Permission::Granted) : m_permission(permission) {}

    Permission SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern) override
    {
        ++m_requestCount;
        if (m_permission == Permission::Granted)
            m_saved.push_back({album, fileNamePattern, image});
        return m_permission;
    }

    Permission SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern) override
    {
        ++m_requestCount;
        if (m_permission == Permission::Granted)
            m_savedFiles.push_back({album, fileNamePattern, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        return m_permission;
    }

    void SetPermission(Permission permission) { m_permission = permission; }
    const std::vector<SavedImage>& Saved() const { return m_saved; }
    const std::vector<SavedFile>& SavedFiles() const { return m_savedFiles; }
    // Every call, granted or not, so tests can tell "not asked" from "denied".
    int RequestCount() const { return m_requestCount; }

private:
    Permission m_permission;
    std::vector<SavedImage> m_saved;
    std::vector<SavedFile> m_savedFiles;
    int m_requestCount = 0;
};
