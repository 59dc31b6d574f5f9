#pragma once

// Whether the network looks usable, so online features (ads, links) can be
// offered or quietly skipped.
class Reachability {
public:
    virtual ~Reachability() = default;

    virtual bool IsReachable() const = 0;
};
