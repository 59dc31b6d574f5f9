#pragma once

#include <algorithm>
#include <atomic>

// What a conversion running on a worker thread shares with the frame loop
// that waits for it: how far it has got, and whether it should give up.
// Every member may be called from any thread.
class ConversionProgress {
public:
    // 0 (nothing done) to 1 (finished); it never goes back.
    float Fraction() const { return m_fraction.load(std::memory_order_relaxed); }
    // Asks the work to stop at its next step; it then returns no result.
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // For the worker: moves the fraction up to `fraction`, clamped to 0..1.
    void Report(float fraction)
    {
        float clamped = std::clamp(fraction, 0.0f, 1.0f);
        float current = m_fraction.load(std::memory_order_relaxed);
        while (clamped > current && !m_fraction.compare_exchange_weak(current, clamped, std::memory_order_relaxed)) {
        }
    }

private:
    std::atomic<float> m_fraction { 0.0f };
    std::atomic<bool> m_cancelled { false };
};

// One step's share of a ConversionProgress: Report(0..1) maps onto
// [start, end] of the whole. Without a progress every call is a no-op, so
// steps need not check for one.
class ProgressSpan {
public:
    ProgressSpan() = default;
    // The whole of `progress` (which may be null).
    ProgressSpan(ConversionProgress* progress) : m_progress(progress) {}
    ProgressSpan(ConversionProgress* progress, float start, float end)
        : m_progress(progress)
        , m_start(start)
        , m_end(end)
    {
    }

    void Report(float fraction) const
    {
        if (m_progress)
            m_progress->Report(m_start + (m_end - m_start) * std::clamp(fraction, 0.0f, 1.0f));
    }
    bool IsCancelled() const { return m_progress && m_progress->IsCancelled(); }
    // The part [from, to] of this span, as fractions of it.
    ProgressSpan Part(float from, float to) const
    {
        return { m_progress, m_start + (m_end - m_start) * from, m_start + (m_end - m_start) * to };
    }

private:
    ConversionProgress* m_progress = nullptr;
    float m_start = 0.0f;
    float m_end = 1.0f;
};
