// Bad input: the corpus and its mutations rendered at three widths and streamed in random
// chunks, and hostile shapes. Nothing may crash, hang or lay out at a negative size.
#include "view_test_util.h"

#include "vellum_view/blocks.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include "support/processor_time.h"

using namespace vellum;

namespace {

QStringList corpus()
{
    QStringList texts;
    const QDir dir(QStringLiteral(KESTROVE_SOURCE_DIR "/tests/vellum/corpus"));
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) texts << QString::fromUtf8(f.readAll());
    }
    return texts;
}

// Negative-size geometry anywhere in the tree is the fault looked for.
void expectSoundTree(QWidget *root)
{
    EXPECT_GE(root->height(), 0);
    for (QWidget *w : root->findChildren<QWidget *>()) {
        ASSERT_GE(w->width(), 0) << w->metaObject()->className();
        ASSERT_GE(w->height(), 0) << w->metaObject()->className();
    }
}

void renderAtWidths(const QString &text)
{
    Vellum v(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
    for (int width : {1, 320, 1200}) {
        vt::layOut(&v, width);
        expectSoundTree(&v);
    }
}

QString mutate(const QString &text, QRandomGenerator &rng)
{
    static const QStringList pieces = {QStringLiteral("**"), QStringLiteral("`"), QStringLiteral("```"),
        QStringLiteral("\n"), QStringLiteral("|"), QStringLiteral("> "), QStringLiteral("- "), QStringLiteral("1. "),
        QStringLiteral("\\("), QStringLiteral("\\]"), QStringLiteral("<table><tr><td rowspan=0>"),
        QStringLiteral("</td>"), QStringLiteral("[^1]"), QStringLiteral("[x]: http://a"), QString(QChar(0xD800)),
        QString(QChar(0xDC00)), QStringLiteral("\u202E"), QStringLiteral("<sup>"), QStringLiteral("~~"),
        QStringLiteral("==")};
    QString out = text;
    const int edits = 1 + int(rng.bounded(6));
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        const int at = int(rng.bounded(quint32(out.size())));
        switch (rng.bounded(3)) {
        case 0: out.insert(at, pieces.at(int(rng.bounded(quint32(pieces.size()))))); break;
        case 1: out.remove(at, 1 + int(rng.bounded(40))); break;
        default: out.insert(at, out.mid(int(rng.bounded(quint32(out.size()))), int(rng.bounded(80)))); break;
        }
    }
    return out;
}

} // namespace

TEST(Robustness, CorpusAtThreeWidthsAndStreamedInRandomChunks)
{
    const QStringList texts = corpus();
    ASSERT_FALSE(texts.isEmpty());
    QRandomGenerator rng(72);
    for (const QString &text : texts) {
        renderAtWidths(text);
        Vellum v(Qt::RightToLeft, QString(), {}, {}, true, nullptr, vt::fakeServices());
        v.resize(320, 100);
        for (qsizetype at = 0; at < text.size();) {
            at = std::min(text.size(), at + 1 + qsizetype(rng.bounded(200)));
            v.setText(text.left(at), at < text.size());
        }
        vt::layOut(&v, 320);
        expectSoundTree(&v);
    }
}

// VELLUM_MUTATIONS=20000 for the full run; the default keeps the suite quick.
TEST(Robustness, MutatedCorpusRendersSoundly)
{
    const QStringList texts = corpus();
    const int count =
        qEnvironmentVariableIsSet("VELLUM_MUTATIONS") ? qEnvironmentVariableIntValue("VELLUM_MUTATIONS") : 300;
    QRandomGenerator rng(20000);
    for (int i = 0; i < count; ++i) {
        const QString &base = texts.at(i % texts.size());
        const qsizetype from = qsizetype(rng.bounded(quint32(std::max<qsizetype>(1, base.size()))));
        renderAtWidths(mutate(base.mid(from, 1500), rng));
    }
}

TEST(Robustness, HostileShapesEndInBoundedTime)
{
    struct Case {
        const char *name;
        QString text;
    };
    const std::vector<Case> cases = {
        {"lone surrogates",
            QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDFFF) + QStringLiteral("**b") + QChar(0xDBFF)},
        {"1 MB line", QString(1 << 20, QLatin1Char('w'))},
        {"10,000 emphasis markers",
            QString(10000, QLatin1Char('*')) + QStringLiteral("x") + QString(10000, QLatin1Char('*'))},
        {"100 KB formula", QStringLiteral("\\[") + QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("\\]")},
        {"200,000-character code line",
            QStringLiteral("```c\n") + QString(200000, QLatin1Char('a')) + QStringLiteral("\n```")},
        {"right to left with placeholders",
            QStringLiteral("نص `code` \\(x\\) <sup>2</sup> [^1] و `more` \\(y^2\\)\n\n[^1]: ملاحظة")},
    };
    for (const Case &c : cases) {
        testsupport::CpuTimer t;
        t.start();
        for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            Vellum v(dir, c.text, {}, {}, false, nullptr, vt::fakeServices());
            vt::layOut(&v, 320);
            expectSoundTree(&v);
        }
        EXPECT_LT(t.elapsed(), 60000) << c.name;
    }
}
