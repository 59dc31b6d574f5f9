#pragma once

class PreferenceStore;
class LocalNotifications;
class LinkOpener;
class Reachability;
class PhotoGallery;

// The platform services the game reaches, set up by the program (desktop
// implementations) or by a test (doubles). None is owned here.
struct PlatformServices {
    PreferenceStore* prefs = nullptr;
    LocalNotifications* notifications = nullptr;
    LinkOpener* links = nullptr;
    Reachability* reachability = nullptr;
    PhotoGallery* photos = nullptr;
};

PlatformServices& Services();
// The preference store; asserts that one was set up.
PreferenceStore& Prefs();
