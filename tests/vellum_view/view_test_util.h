#pragma once
// Shared helpers of the Markdown view tests: a view at a width, its children by name.
#include "fake_vellum_timers.h"
#include "vellum_view/vellum.h"

#include <QApplication>
#include <QWidget>
#include <memory>

namespace vt {

inline std::shared_ptr<vellum::ViewServices> fakeServices(std::shared_ptr<FakeVellumTimers> *timers = nullptr)
{
    auto t = std::make_shared<FakeVellumTimers>();
    if (timers) *timers = t;
    return std::make_shared<vellum::ViewServices>(t);
}

// The default look and body text style over the given services (by default fake ones, whose
// timers move only when told).
inline vellum::VellumConfig defaultConfig(std::shared_ptr<vellum::ViewServices> services = fakeServices())
{
    vellum::VellumConfig c;
    c.look = std::make_shared<const vellum::VellumLook>(vellum::VellumLook::defaults());
    c.style = c.look->body;
    c.services = std::move(services);
    return c;
}

// Lays a view out at `width` (its own height for that width) and processes pending events.
inline void layOut(QWidget *w, int width)
{
    if (!w->parentWidget()) w->show(); // offscreen; hidden widgets get no resize events
    w->resize(width, std::max(1, w->heightForWidth(width)));
    QApplication::processEvents();
    w->resize(width, std::max(1, w->heightForWidth(width)));
    QApplication::processEvents();
}

} // namespace vt
