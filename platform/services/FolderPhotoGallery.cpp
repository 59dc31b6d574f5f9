#include "platform/services/FolderPhotoGallery.h"

#include "platform/services/WriteAll.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    std::optional<std::vector<uint8_t>> png = EncodePng(image);
    if (!png) {
        Debug::Log("Not saving the picture to album " + album + ": it could not be encoded");
        return Permission::Denied;
    }
    return SaveFile(*png, album, fileNamePattern);
}

PhotoGallery::Permission FolderPhotoGallery::SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern)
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
    std::filesystem::create_directories(m_picturesDir, ec);
    int pictures = ::open(m_picturesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pictures < 0) {
        Debug::Log("Cannot open the pictures folder " + m_picturesDir + ": " + std::strerror(errno));
        return Permission::Denied;
    }
    // The album is opened relative to the pictures folder and never through a
    // link, so a link planted in its place cannot send the child's pictures
    // (or the files they would replace) anywhere outside.
    if (::mkdirat(pictures, album.c_str(), 0755) != 0 && errno != EEXIST) {
        Debug::Log("Cannot create the album folder " + folder.string() + ": " + std::strerror(errno));
        ::close(pictures);
        return Permission::Denied;
    }
    int albumFd = ::openat(pictures, album.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int openFailure = errno;
    ::close(pictures);
    if (albumFd < 0) {
        Debug::Log("Not saving the picture: the album " + folder.string()
            + (openFailure == ELOOP || openFailure == ENOTDIR ? std::string(" is a link or not a folder") : ": " + std::string(std::strerror(openFailure))));
        return Permission::Denied;
    }

    // Claiming the name with O_EXCL makes "smallest free number" safe even
    // if another save is racing for the same album.
    for (int number = 1; number <= MaxNumber; ++number) {
        std::string name = FileNameFor(fileNamePattern, number);
        std::filesystem::path path = folder / name;
        int fd = ::openat(albumFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            Debug::Log("Cannot save the picture as " + path.string() + ": " + std::strerror(errno));
            ::close(albumFd);
            return Permission::Denied;
        }
        bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
        int failure = errno;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            // A half-written picture would take the number and show as broken.
            ::unlinkat(albumFd, name.c_str(), 0);
            Debug::Log("Cannot save the picture as " + path.string() + ": " + std::strerror(failure));
            ::close(albumFd);
            return Permission::Denied;
        }
        ::close(albumFd);
        return Permission::Granted;
    }
    ::close(albumFd);
    Debug::Log("Not saving the picture: every number up to " + std::to_string(MaxNumber) + " is taken in " + folder.string());
    return Permission::Denied;
}
