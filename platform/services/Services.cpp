/*
 * Keeps one process-wide table of borrowed service pointers, which the program or a test fills
 * through Services() before the functions here reach through it, and a quit flag.
 */
#include "platform/services/Services.h"

#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Reachability.h"

#include <cassert>

namespace {
PlatformServices g_services;
bool g_quit = false;
}

PlatformServices& Services() { return g_services; }

PreferenceStore& Prefs()
{
    assert(g_services.prefs && "no preference store is set up; the program or the test fixture must open one");
    return *g_services.prefs;
}

namespace Application {

const std::string& productName()
{
    // Built on the first call, so the returned reference is valid even during another file's
    // static initialisation.
    static const std::string name = "Colour Meadow";
    return name;
}

const std::string& identifier()
{
    static const std::string id = "org.colourmeadow.game";
    return id;
}

void OpenURL(const std::string& url)
{
    if (url.empty())
        return;
    if (!g_services.links) {
        Debug::Log("No link opener is set up; not opening " + url);
        return;
    }
    g_services.links->Open(url);
}

// A missing service counts as unreachable.
bool IsInternetReachable() { return g_services.reachability && g_services.reachability->IsReachable(); }

// Stops nothing by itself: the flag stays set for IsQuitRequested to report until ClearQuitRequest
// lowers it.
void Quit() { g_quit = true; }
bool IsQuitRequested() { return g_quit; }
void ClearQuitRequest() { g_quit = false; }

}
