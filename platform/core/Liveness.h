#pragma once

#include <memory>

// Shared flag between an object and the handles that may outlive it (tweens,
// routines, delayed removals, sound voices). The owner flips it when it goes
// away; a handle checks it on every tick instead of trusting a raw pointer.
class Liveness {
public:
    static Liveness Make() { return Liveness(std::make_shared<bool>(true)); }
    Liveness() = default;

    bool IsAlive() const { return m_flag && *m_flag; }
    void Kill()
    {
        if (m_flag)
            *m_flag = false;
    }

private:
    explicit Liveness(std::shared_ptr<bool> flag) : m_flag(std::move(flag)) {}
    std::shared_ptr<bool> m_flag;
};
