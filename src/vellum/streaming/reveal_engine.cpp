#include "vellum/streaming/reveal_engine.h"

#include <algorithm>
#include <cmath>

namespace vellum {

void RevealEngine::reset()
{
    m_position = 0;
    m_settled = 0;
    m_target = 0;
    m_fastForward = false;
}

void RevealEngine::snapToEnd(int64_t n)
{
    m_position = double(n);
    m_settled = n;
    m_target = n;
    m_fastForward = false;
}

int64_t RevealEngine::revealed() const { return int64_t(std::floor(m_position)); }

bool RevealEngine::lastFading(int64_t whole) const
{
    const int64_t last = std::min(whole, m_target) - 1;
    return last >= m_settled && last >= 0 && m_clock - m_arrivals[slot(last)] < kFade;
}

bool RevealEngine::tick(int64_t n, double dt)
{
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    m_clock += dt;
    m_target = n;
    if (m_position > double(n)) m_settled = std::max(m_settled, n);
    double rate = 300;
    const double backlog = double(n) - m_position;
    if (backlog > 0) rate = std::max(300.0, backlog / (m_fastForward ? 0.15 : 0.4));
    const int64_t old = revealed();
    m_position = std::min(m_position + rate * dt, std::max(m_position, double(n)));
    const int64_t now = revealed();
    for (int64_t i = std::max(old, now - 64); i < now; ++i)
        m_arrivals[slot(i)] = m_clock - dt + double(i - old + 1) * dt / double(now - old);
    if (m_position < double(n)) return true;
    m_fastForward = false;
    return lastFading(now);
}

double RevealEngine::progressFor(int64_t i) const
{
    if (i < m_settled) return 1;
    const int64_t whole = revealed();
    if (i >= whole) return 0;
    if (i < whole - 64) return 1;
    return std::clamp((m_clock - m_arrivals[slot(i)]) / kFade, 0.0, 1.0);
}

bool RevealEngine::stillRevealing(int64_t n) const
{
    const int64_t whole = revealed();
    return whole < n || lastFading(whole);
}

} // namespace vellum
