#pragma once

#include "platform/services/LinkOpener.h"

#include <string>
#include <vector>

// Test double: records every link it is asked to open, in order, and opens
// nothing.
class MemoryLinkOpener final : public LinkOpener {
public:
    void Open(const std::string& url) override { m_opened.push_back(url); }

    const std::vector<std::string>& Opened() const { return m_opened; }
    void Clear() { m_opened.clear(); }

private:
    std::vector<std::string> m_opened;
};
