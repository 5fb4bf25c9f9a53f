#include "tesk_latex_view/engine_font.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex_view/font_copy.h"

#include <QFontDatabase>
#include <QFutureWatcher>
#include <QRawFont>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <memory>

namespace tesk::latex::view {

FontsLoaded &FontsLoaded::instance()
{
    static FontsLoaded *n = new FontsLoaded; // lives as long as the process
    return *n;
}

void FontsLoaded::bump()
{
    ++generation_;
    emit changed();
}

namespace {
int runningNumber = 0;
} // namespace

void EngineFont::whenFinished(std::function<void()> done)
{
    if (finished_) done();
    else waiting_.push_back(std::move(done));
}

void EngineFont::start(std::function<QByteArray()> build)
{
    family_ = QStringLiteral("tesk_latex_math_%1").arg(runningNumber++);
    if (!build) {
        finished_ = true;
        return;
    }
    auto *watcher = new QFutureWatcher<QByteArray>;
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher, [this, watcher] {
        QByteArray bytes;
        try {
            bytes = watcher->result();
        } catch (...) {
            bytes.clear();
        }
        watcher->deleteLater();
        finish(bytes);
    });
    watcher->setFuture(QtConcurrent::run([build = std::move(build)]() -> QByteArray {
        try {
            return build();
        } catch (...) {
            return {};
        }
    }));
}

void EngineFont::finish(const QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) {
            // Qt names the font after its own name table; the private-use glyphs must come
            // from this very copy, so the family is checked to reach them.
            QFont probe(families.front());
            probe.setStyleStrategy(QFont::NoFontMerging);
            const QRawFont raw = QRawFont::fromFont(probe);
            if (raw.isValid() && glyphCount_ > 1 && raw.supportsCharacter(uint(fontCopyBase + 1))) {
                family_ = families.front();
                ready_ = true;
            }
        }
    }
    finished_ = true;
    if (ready_) FontsLoaded::instance().bump();
    auto waiting = std::move(waiting_);
    for (auto &w : waiting) w();
}

EngineFont &EngineFont::of(const MathFont &font)
{
    // One per byte buffer and head table: all variation instances share the file.
    // Each entry keeps a reference to the file's bytes, so the buffer's address stays its own
    // and a later font can never be taken for it.
    struct Face {
        QByteArray pin;
        std::unique_ptr<EngineFont> font;
    };
    static std::map<std::pair<const char *, qint64>, Face> faces;
    const OpenTypeFont &f = font.font();
    const qint64 head = f.tableOffset(font_copy_detail::tagOf("head")).value_or(0);
    Face &face = faces[{f.bytes().constData(), head}];
    if (!face.font) face.pin = f.bytes();
    auto &slot = face.font;
    if (!slot) {
        slot.reset(new EngineFont);
        auto request = FontCopyRequest::of(f);
        slot->glyphCount_ = request ? request->glyphCount : 0;
        if (request) slot->start([r = std::move(*request)] { return buildFontCopy(r); });
        else slot->start(nullptr);
    }
    return *slot;
}

std::unique_ptr<EngineFont> EngineFont::startForTest(const MathFont &font, std::function<QByteArray()> build)
{
    std::unique_ptr<EngineFont> e(new EngineFont);
    auto request = FontCopyRequest::of(font.font());
    e->glyphCount_ = request ? request->glyphCount : 0;
    e->start(std::move(build));
    return e;
}

} // namespace tesk::latex::view
