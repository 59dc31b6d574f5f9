/*
 * Answers reachability queries from a stored flag, which a test sets at construction and may flip
 * between calls.
 */
#pragma once

#include "platform/services/Reachability.h"

// Test double: reachable until told otherwise.
class MemoryReachability final : public Reachability {
public:
    explicit MemoryReachability(bool reachable = true) : m_reachable(reachable) {}

    bool IsReachable() const override { return m_reachable; }
    void SetReachable(bool reachable) { m_reachable = reachable; }

private:
    bool m_reachable;
};
