#pragma once

#include "platform/graphics/Texture.h"
#include "platform/services/PhotoGallery.h"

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

    explicit MemoryPhotoGallery(Permission permission = Permission::Granted) : m_permission(permission) {}

    Permission SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern) override
    {
        ++m_requestCount;
        if (m_permission == Permission::Granted)
            m_saved.push_back({album, fileNamePattern, image});
        return m_permission;
    }

    void SetPermission(Permission permission) { m_permission = permission; }
    const std::vector<SavedImage>& Saved() const { return m_saved; }
    // Every call, granted or not, so tests can tell "not asked" from "denied".
    int RequestCount() const { return m_requestCount; }

private:
    Permission m_permission;
    std::vector<SavedImage> m_saved;
    int m_requestCount = 0;
};
