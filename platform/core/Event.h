#pragma once

#include <functional>
#include <string>
#include <vector>

// A list of listeners, each registered under the operation it calls
// ("GameManager._DrawButton"), so the scene dump can say what a control does.
template <class... Args>
class Event {
public:
    void AddListener(std::string operation, std::function<void(Args...)> callback)
    {
        m_listeners.push_back({std::move(operation), std::move(callback)});
    }
    void RemoveAllListeners() { m_listeners.clear(); }

    // Listeners may add or remove listeners while being invoked; the call
    // walks a copy so that never disturbs it.
    void Invoke(Args... args) const
    {
        auto listeners = m_listeners;
        for (auto& l : listeners)
            l.callback(args...);
    }

    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (auto& l : m_listeners)
            names.push_back(l.operation);
        return names;
    }

private:
    struct Listener {
        std::string operation;
        std::function<void(Args...)> callback;
    };
    std::vector<Listener> m_listeners;
};
