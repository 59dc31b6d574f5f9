#include "platform/services/FolderPhotoGallery.h"

#include "platform/services/WriteAll.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view NumberSlot = "{0}";

// Far past any real album; stops the search in a folder that refuses every
// name for a reason other than "exists".
constexpr int MaxNumber = 1000000;

// Why a name given to us is unsafe as one path component, or empty if it is
// safe.
std::string ProblemWithName(std::string_view name)
{
    if (name.empty())
        return "is empty";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "contains a path separator";
    if (name.find("..") != std::string_view::npos)
        return "contains \"..\"";
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "contains a control character";
    return {};
}


}

FolderPhotoGallery::FolderPhotoGallery(std::string picturesDir)
    : m_picturesDir(std::move(picturesDir))
{
}

std::string FolderPhotoGallery::FileNameFor(std::string_view fileNamePattern, int number)
{
    std::string name;
    std::string numberText = std::to_string(number);
    for (size_t i = 0; i < fileNamePattern.size();) {
        if (fileNamePattern.substr(i, NumberSlot.size()) == NumberSlot) {
            name += numberText;
            i += NumberSlot.size();
        } else {
            name += fileNamePattern[i++];
        }
    }
    return name;
}

PhotoGallery::Permission FolderPhotoGallery::SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern)
{
    if (std::string problem = ProblemWithName(album); !problem.empty()) {
        Debug::Log("Not saving the picture: album name \"" + album + "\" " + problem);
        return Permission::Denied;
    }
    if (std::string problem = ProblemWithName(fileNamePattern); !problem.empty()) {
        Debug::Log("Not saving the picture: file name \"" + fileNamePattern + "\" " + problem);
        return Permission::Denied;
    }
    if (fileNamePattern.find(NumberSlot) == std::string::npos) {
        // Without a number every save would replace the last picture.
        Debug::Log("Not saving the picture: file name \"" + fileNamePattern + "\" has no {0} for the picture's number");
        return Permission::Denied;
    }

    std::filesystem::path folder = std::filesystem::path(m_picturesDir) / album;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Debug::Log("Cannot create the album folder " + folder.string() + ": " + ec.message());
        return Permission::Denied;
    }
    std::optional<std::vector<uint8_t>> png = EncodePng(image);
    if (!png) {
        Debug::Log("Not saving the picture to " + folder.string() + ": it could not be encoded");
        return Permission::Denied;
    }

    // Claiming the name with O_EXCL makes "smallest free number" safe even
    // if another save is racing for the same album.
    for (int number = 1; number <= MaxNumber; ++number) {
        std::filesystem::path path = folder / FileNameFor(fileNamePattern, number);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            Debug::Log("Cannot save the picture as " + path.string() + ": " + std::strerror(errno));
            return Permission::Denied;
        }
        bool ok = WriteAll(fd, *png) && ::fsync(fd) == 0;
        int failure = errno;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            // A half-written picture would take the number and show as broken.
            ::unlink(path.c_str());
            Debug::Log("Cannot save the picture as " + path.string() + ": " + std::strerror(failure));
            return Permission::Denied;
        }
        return Permission::Granted;
    }
    Debug::Log("Not saving the picture: every number up to " + std::to_string(MaxNumber) + " is taken in " + folder.string());
    return Permission::Denied;
}
