#pragma once

#include <string>

// Opens a web or store link outside the game (the browser, the app store).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    virtual void Open(const std::string& url) = 0;
};
