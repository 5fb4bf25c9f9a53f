#pragma once
// Hand-driven timers for the Markdown view: nothing fires until the test advances time.
#include "vellum_view/services.h"

#include <map>

class FakeVellumTimers : public vellum::VellumTimers {
public:
    int start(int ms, std::function<void()> fire) override
    {
        const int id = ++m_next;
        m_pending.emplace(id, Pending{m_now + ms, std::move(fire)});
        return id;
    }
    void cancel(int id) override { m_pending.erase(id); }
    // Moves time on, firing every timer that falls due, in order of due time.
    void advance(int ms)
    {
        const qint64 until = m_now + ms;
        while (true) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->second.at <= until && (due == m_pending.end() || it->second.at < due->second.at)) due = it;
            if (due == m_pending.end()) break;
            m_now = due->second.at;
            auto fire = std::move(due->second.fire);
            m_pending.erase(due);
            fire();
        }
        m_now = until;
    }
    qint64 nowMs() const override { return m_now; }
    int pending() const { return int(m_pending.size()); }

private:
    struct Pending {
        qint64 at;
        std::function<void()> fire;
    };
    std::map<int, Pending> m_pending;
    qint64 m_now = 0;
    int m_next = 0;
};
