/*
 * Serves links, connectivity, picture saving and reminders through what a browser page offers, by
 * way of small JavaScript functions embedded with EM_JS. Strings and bytes reach them as pointers
 * into the module's memory and are copied out there. A picture passes from SaveImage, which
 * encodes it, to SaveFile, which checks the names, takes the album's next number and starts a
 * download.
 */
#include "platform/web/BrowserServices.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/services/DesktopLinkOpener.h"
#include "platform/services/FolderPhotoGallery.h"

#include <emscripten.h>

#include <string_view>

// clang-format off
// A tab opened without a way back to the game's page.
EM_JS(void, cm_open_link, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

EM_JS(int, cm_is_online, (), { return navigator.onLine ? 1 : 0; });

// The next free number of an album, counted in local storage; 1 where the
// page cannot keep it.
EM_JS(int, cm_next_picture_number, (const char* album), {
    const key = "colour-meadow.pictures." + UTF8ToString(album);
    try {
        // parseInt gives NaN for a missing or unreadable entry and `|| 0` turns that into 0, so a
        // new album starts at 1; a stored "4" gives 5.
        const next = (parseInt(localStorage.getItem(key), 10) || 0) + 1;
        localStorage.setItem(key, String(next));
        return next;
    } catch (e) {
        return 1;
    }
});

// slice copies the picture out of the heap, so the caller may free its bytes on return; Blob also
// refuses views of shared memory, which a threaded build's heap is. The object URL stays alive for
// a minute because the browser may read it after click() has returned.
EM_JS(void, cm_download, (const char* name, const unsigned char* bytes, int size), {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: "image/png"});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});
// clang-format on

namespace {
// The cast to unsigned keeps UTF-8 bytes from 0x80 up from comparing as negative, so accented
// names pass.
bool IsSafeName(std::string_view name)
{
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos
        && name.find("..") == std::string_view::npos;
}
}

void BrowserLinkOpener::Open(const std::string& url)
{
    // The desktop's rules: web and store links on one line, a store link as
    // the store's web page (a browser has no store handler either).
    if (!DesktopLinkOpener::IsAccepted(url)) {
        Debug::Log("Refused to open a link: only http, https and market links on one line are opened");
        return;
    }
    Debug::Log("Opening " + url + " in a new tab");
    cm_open_link(DesktopLinkOpener::DesktopAddress(url).c_str());
}

// Being online here means having a network connection, not that a given server answers.
bool BrowserReachability::IsReachable() const { return !m_forceOffline && cm_is_online(); }

PhotoGallery::Permission BrowserPhotoGallery::SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern)
{
    std::optional<std::vector<uint8_t>> png = EncodePng(image);
    if (!png) {
        Debug::Log("Not saving the picture: it could not be encoded");
        return Permission::Denied;
    }
    return SaveFile(*png, album, fileNamePattern);
}

PhotoGallery::Permission BrowserPhotoGallery::SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern)
{
    // Checked before the number is taken, so a refused request leaves no gap in the album's count.
    if (!IsSafeName(album) || !IsSafeName(fileNamePattern) || fileNamePattern.find("{0}") == std::string::npos) {
        Debug::Log("Not saving the picture: the album \"" + album + "\" or file name \"" + fileNamePattern + "\" is not a plain name with a {0}");
        return Permission::Denied;
    }
    std::string name = FolderPhotoGallery::FileNameFor(fileNamePattern, cm_next_picture_number(album.c_str()));
    cm_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    Debug::Log("Saved the picture as the download " + name);
    // Granted means the download was started; the page does not learn whether the file was kept.
    return Permission::Granted;
}

void BrowserNotifications::Schedule(const LocalNotification&)
{
    if (m_reported)
        return;
    m_reported = true;
    Debug::Log("A web page cannot remind while it is closed; the daily reminder is not set in the browser");
}
