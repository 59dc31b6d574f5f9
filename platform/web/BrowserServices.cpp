#include "platform/web/BrowserServices.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"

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
        const next = (parseInt(localStorage.getItem(key), 10) || 0) + 1;
        localStorage.setItem(key, String(next));
        return next;
    } catch (e) {
        return 1;
    }
});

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
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerScheme(std::string_view url)
{
    size_t colon = url.find(':');
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (char& c : scheme)
        c = Lower(c);
    return scheme;
}

bool HasControlCharacter(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// The same rules as the desktop's opener: a browser tab is asked only for
// web and store links, on one line.
std::string WebAddress(std::string_view url)
{
    std::string scheme = LowerScheme(url);
    if (scheme.empty() || HasControlCharacter(url) || url.substr(scheme.size() + 1, 2) != "//" || url.size() <= scheme.size() + 3)
        return {};
    if (scheme == "http" || scheme == "https")
        return std::string(url);
    if (scheme != "market")
        return {};
    // market://details?id=X is the app's page on the store's web site.
    std::string_view rest = url.substr(scheme.size() + 3);
    std::string_view action = rest.substr(0, rest.find_first_of("?/#"));
    std::string address = "https://play.google.com/store/";
    if (action == "details" || action == "dev")
        address += "apps/";
    address += rest;
    return address;
}

bool IsSafeName(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos
        && name.find("..") == std::string_view::npos && !HasControlCharacter(name);
}
}

void BrowserLinkOpener::Open(const std::string& url)
{
    std::string address = WebAddress(url);
    if (address.empty()) {
        Debug::Log("Refused to open a link: only http, https and market links on one line are opened");
        return;
    }
    Debug::Log("Opening " + url + " in a new tab");
    cm_open_link(address.c_str());
}

bool BrowserReachability::IsReachable() const { return !m_forceOffline && cm_is_online(); }

PhotoGallery::Permission BrowserPhotoGallery::SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern)
{
    if (!IsSafeName(album) || !IsSafeName(fileNamePattern) || fileNamePattern.find("{0}") == std::string::npos) {
        Debug::Log("Not saving the picture: the album \"" + album + "\" or file name \"" + fileNamePattern + "\" is not a plain name with a {0}");
        return Permission::Denied;
    }
    std::optional<std::vector<uint8_t>> png = EncodePng(image);
    if (!png) {
        Debug::Log("Not saving the picture: it could not be encoded");
        return Permission::Denied;
    }
    std::string number = std::to_string(cm_next_picture_number(album.c_str()));
    std::string name;
    for (size_t i = 0; i < fileNamePattern.size();) {
        if (fileNamePattern.compare(i, 3, "{0}") == 0) {
            name += number;
            i += 3;
        } else {
            name += fileNamePattern[i++];
        }
    }
    cm_download(name.c_str(), png->data(), static_cast<int>(png->size()));
    Debug::Log("Saved the picture as the download " + name);
    return Permission::Granted;
}

void BrowserNotifications::Schedule(const LocalNotification&)
{
    if (m_reported)
        return;
    m_reported = true;
    Debug::Log("A web page cannot remind while it is closed; the daily reminder is not set in the browser");
}
