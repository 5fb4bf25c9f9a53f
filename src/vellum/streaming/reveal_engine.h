#pragma once
// The reveal counter of a streaming view: characters shown so far, advanced per frame.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vellum {

class RevealEngine {
public:
    static constexpr double kFade = 0.25;

    void reset();
    void beginFastForward() { m_fastForward = true; }
    void clearFastForward() { m_fastForward = false; }
    void snapToEnd(int64_t n);
    // Advances towards n characters; true while the caller should keep ticking.
    bool tick(int64_t n, double dt);
    // Opacity 0..1 of the character at index i.
    double progressFor(int64_t i) const;
    // Whether a build for n characters still shows characters fading in.
    bool stillRevealing(int64_t n) const;

    double position() const { return m_position; }
    int64_t revealed() const;
    bool fastForward() const { return m_fastForward; }
    double clock() const { return m_clock; }
    int64_t settled() const { return m_settled; }
    int64_t target() const { return m_target; }
    double arrival(int64_t i) const { return m_arrivals[slot(i)]; }

private:
    // The arrival slot of index i; C++'s % keeps the sign of i, which would index before the array.
    static size_t slot(int64_t i) { return size_t(((i % 64) + 64) % 64); }
    bool lastFading(int64_t revealedWhole) const;
    double m_position = 0;
    bool m_fastForward = false;
    double m_clock = 0;
    std::array<double, 64> m_arrivals{};
    int64_t m_settled = 0;
    int64_t m_target = 0;
};

} // namespace vellum
