#pragma once
// The engine font of a math font: its font copy, built off the UI thread and registered with
// Qt's font database, and the process-wide notifier that tells visible formulas to repaint
// once a copy is ready. Until then (and for good if building or registering fails) glyphs
// are drawn from their outlines.
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace tesk::latex {
class MathFont;
}

namespace tesk::latex::view {

class FontsLoaded final : public QObject {
    Q_OBJECT
public:
    static FontsLoaded &instance();
    int generation() const { return generation_; }
    void bump();

signals:
    void changed();

private:
    int generation_ = 0;
};

class EngineFont {
public:
    // The engine font of the font's file, started on first request (one per file: variation
    // instances share it).
    static EngineFont &of(const MathFont &font);

    const QString &family() const { return family_; }
    int glyphCount() const { return glyphCount_; }
    bool ready() const { return ready_; }
    bool finished() const { return finished_; }
    // Ran once the job has ended, ready or not (at once when it already has).
    void whenFinished(std::function<void()> done);

    // For tests: the job of a given byte builder (a fault in it leaves the font not ready).
    static std::unique_ptr<EngineFont> startForTest(const MathFont &font, std::function<QByteArray()> build);

private:
    EngineFont() = default;
    void start(std::function<QByteArray()> build);
    void finish(const QByteArray &bytes);

    QString family_;
    int glyphCount_ = 0;
    bool ready_ = false, finished_ = false;
    std::vector<std::function<void()>> waiting_;
};

} // namespace tesk::latex::view
