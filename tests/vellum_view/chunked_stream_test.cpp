// A reply streamed in chunks ends as the same view as the same text built at once: the caches
// that go on from where the last chunk left them (normalised text, segments, definitions,
// the growing code block and its colours) must not drift from a fresh build.
#include "view_test_util.h"

#include "vellum_view/code_field.h"

#include <gtest/gtest.h>

using namespace vellum;

namespace {

void expectSameRuns(const Runs &a, const Runs &b, const QString &where);

void expectSameCode(const CodeField &a, const CodeField &b, const QString &where)
{
    EXPECT_EQ(a.language(), b.language()) << where.toStdString();
    EXPECT_EQ(a.code(), b.code()) << where.toStdString();
    EXPECT_EQ(a.isOpen(), b.isOpen()) << where.toStdString();
    const CodeRuns &x = a.runs(), &y = b.runs();
    ASSERT_EQ(x.size(), y.size()) << where.toStdString();
    for (size_t k = 0; k < x.size(); ++k) {
        EXPECT_EQ(x[k].text, y[k].text) << where.toStdString() << " code run " << k;
        EXPECT_EQ(x[k].format, y[k].format) << where.toStdString() << " code run " << k;
    }
}

void expectSameView(QWidget *a, QWidget *b, const QString &where)
{
    ASSERT_TRUE(a && b) << where.toStdString();
    EXPECT_STREQ(a->metaObject()->className(), b->metaObject()->className()) << where.toStdString();
    const auto *ca = qobject_cast<const CodeField *>(a);
    const auto *cb = qobject_cast<const CodeField *>(b);
    if (ca && cb) expectSameCode(*ca, *cb, where);
    const auto fa = a->findChildren<CodeField *>(), fb = b->findChildren<CodeField *>();
    ASSERT_EQ(fa.size(), fb.size()) << where.toStdString();
    for (qsizetype k = 0; k < fa.size(); ++k) expectSameCode(*fa[k], *fb[k], where + QStringLiteral(" inner"));
}

void expectSameRun(const Run &a, const Run &b, const QString &where)
{
    ASSERT_EQ(int(a.kind), int(b.kind)) << where.toStdString();
    EXPECT_EQ(a.text, b.text) << where.toStdString();
    EXPECT_EQ(a.style, b.style) << where.toStdString();
    EXPECT_EQ(a.url, b.url) << where.toStdString();
    EXPECT_EQ(a.codeStyle, b.codeStyle) << where.toStdString();
    expectSameRuns(a.children, b.children, where + QStringLiteral("/children"));
    expectSameRuns(a.revealSpans, b.revealSpans, where + QStringLiteral("/reveal"));
    if (a.view && b.view) {
        std::unique_ptr<QWidget> va(a.view(1.0)), vb(b.view(1.0));
        expectSameView(va.get(), vb.get(), where + QStringLiteral("/view"));
    }
}

void expectSameRuns(const Runs &a, const Runs &b, const QString &where)
{
    ASSERT_EQ(a.size(), b.size()) << where.toStdString();
    for (size_t k = 0; k < a.size(); ++k) {
        ASSERT_TRUE(a[k] && b[k]) << where.toStdString();
        expectSameRun(*a[k], *b[k], where + QStringLiteral("[%1]").arg(k));
    }
}

// Streams `text` in chunks of `chunk` code units (so pairs and CR LF get cut), checking the
// normalised text after every chunk, then closes it and compares with a fresh build.
void streamAndCompare(const QString &text, int chunk)
{
    const QString where = QStringLiteral("chunk %1 of: %2").arg(chunk).arg(text.left(40));
    Vellum streamed(Qt::LeftToRight, QString(), {}, {}, true, nullptr, vt::fakeServices());
    vt::layOut(&streamed, 520);
    for (qsizetype end = chunk; end < text.size(); end += chunk) {
        const QString part = text.left(end);
        streamed.setText(part, true);
        ASSERT_EQ(streamed.streamingView()->text(), normalizeMarkdownSource(part).second)
            << where.toStdString() << " at " << end;
    }
    streamed.setText(text, false);
    vt::layOut(&streamed, 520);
    Vellum fresh(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
    vt::layOut(&fresh, 520);
    const IncrementalMdView &s = *streamed.streamingView(), &f = *fresh.streamingView();
    ASSERT_EQ(s.text(), f.text()) << where.toStdString();
    ASSERT_EQ(s.segments(), f.segments()) << where.toStdString();
    for (int i = 0; i < s.segments().size(); ++i) {
        const QString at = where + QStringLiteral(" segment %1").arg(i);
        ASSERT_TRUE(s.runsAt(i) && f.runsAt(i)) << at.toStdString();
        expectSameRuns(*s.runsAt(i), *f.runsAt(i), at);
        // The view on screen: a code block that grew in place was refreshed, not rebuilt.
        if (s.viewAt(i) || f.viewAt(i)) expectSameView(s.viewAt(i), f.viewAt(i), at + QStringLiteral(" shown"));
    }
    EXPECT_EQ(s.semanticsLabel(), f.semanticsLabel()) << where.toStdString();
}

QString longPython(int lines)
{
    QString code;
    for (int i = 0; i < lines; ++i) code += QStringLiteral("value_%1 = compute(%1, 'x')  # note %1\n").arg(i);
    return code;
}

} // namespace

TEST(ChunkedStream, EndsAsTheSameViewAsAFreshBuild)
{
    const QString texts[] = {
        // a fence in a quote, closed inside the quote and then by the quote ending
        QStringLiteral(
            "Intro line.\n\n> ```python\n> x = 1\n> y = [x, 2]\n> ```\n\n> ```js\n> let a = 1;\n\nAfter the quote."),
        // a fence in a list item, and a list that goes on after it
        QStringLiteral("- first\n\n  ```bash\n  echo \"one\"\n  ls -la\n  ```\n- second with `code`\n  1. inner\n"),
        // definitions that arrive after the text that uses them
        QStringLiteral("See [the docs][d] and a note[^n], and [d] again.\n\nMore text here.\n\n[d]: "
                       "https://example.com/a \"Title\"\n"
                       "[^n]: The note itself.\n"),
        // CR LF line ends (a chunk may end between the two)
        QStringLiteral("Line one\r\n\r\n```python\r\nx = 1\r\ny = 2\r\n```\r\n\r\nDone **here**.\r\n"),
        // pairs of surrogates a chunk may cut in two
        QStringLiteral(
            "Smile \U0001F600 here \U0001F680\n\n```python\ns = \"\U0001F600\U0001F600\"\n```\n\n\U0001F44D done"),
        // a long block, coloured on from where it stopped while open, then closed
        QStringLiteral("Here is the script:\n\n```python\n") + longPython(60) +
            QStringLiteral("```\n\nAnd a closing *remark*."),
    };
    for (const QString &text : texts)
        for (int chunk : {1, 3, 7, 64}) streamAndCompare(text, chunk);
}

TEST(ChunkedStream, AReplyThatIsRewrittenStartsOverCleanly)
{
    // A text that does not extend the last one (an edited reply) must not reuse what the
    // appended path kept, whatever was shown before.
    Vellum v(Qt::LeftToRight, QString(), {}, {}, true, nullptr, vt::fakeServices());
    vt::layOut(&v, 520);
    const QString first = QStringLiteral("Intro\n\n```python\n") + longPython(50);
    for (qsizetype end = 40; end < first.size(); end += 40) v.setText(first.left(end), true);
    // Longer than the text before it, so nothing kept can pass for a prefix by its size.
    const QString second =
        QStringLiteral("Intro\n\n```bash\necho rewritten\n```\n[x]: https://example.com\n\nSee [x].\n\n```python\n") +
        longPython(60) + QStringLiteral("```");
    v.setText(second, false);
    vt::layOut(&v, 520);
    Vellum fresh(Qt::LeftToRight, second, {}, {}, false, nullptr, vt::fakeServices());
    vt::layOut(&fresh, 520);
    const IncrementalMdView &s = *v.streamingView(), &f = *fresh.streamingView();
    ASSERT_EQ(s.segments(), f.segments());
    for (int i = 0; i < s.segments().size(); ++i)
        expectSameRuns(*s.runsAt(i), *f.runsAt(i), QStringLiteral("segment %1").arg(i));
    EXPECT_EQ(s.semanticsLabel(), f.semanticsLabel());
}

TEST(ChunkedStream, ABlockLeftOpenShowsAllItsCode)
{
    // A fence the reply never closes stays an open block, whose colours are kept lazily (its
    // tail may show plain): its code, language and lines must still be the whole text's.
    const QString text = QStringLiteral("Tail:\n\n```python\n") + longPython(40);
    for (int chunk : {1, 7, 64}) {
        Vellum streamed(Qt::LeftToRight, QString(), {}, {}, true, nullptr, vt::fakeServices());
        vt::layOut(&streamed, 520);
        for (qsizetype end = chunk; end < text.size(); end += chunk) streamed.setText(text.left(end), true);
        streamed.setText(text, false);
        Vellum fresh(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
        vt::layOut(&streamed, 520);
        vt::layOut(&fresh, 520);
        const IncrementalMdView &s = *streamed.streamingView(), &f = *fresh.streamingView();
        ASSERT_EQ(s.segments(), f.segments());
        const auto *a = qobject_cast<CodeField *>(s.viewAt(1));
        const auto *b = qobject_cast<CodeField *>(f.viewAt(1));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->code(), b->code());
        EXPECT_EQ(a->language(), b->language());
        EXPECT_TRUE(a->isOpen() && b->isOpen());
        QString shown;
        for (const CodeRun &r : a->runs()) shown += r.text;
        EXPECT_EQ(shown, b->code());
        EXPECT_EQ(s.semanticsLabel(), f.semanticsLabel());
    }
}

TEST(ChunkedStream, ABlockLeftOpenIsColouredInFullOnceTheTextStops)
{
    // While it streams, an open block's tail may show plain; once the text stops arriving
    // (told final, or no chunk within the arrival window) it must look as a build of the same
    // text at once: the same runs, with the same formats.
    const QString text = QStringLiteral("Tail:\n\n```python\n") + longPython(80);
    enum class End { finalText, pause };
    for (End end : {End::finalText, End::pause}) {
        for (int chunk : {1, 7, 64}) {
            const QString where = QStringLiteral("%1, chunk %2").arg(end == End::pause ? "pause" : "final").arg(chunk);
            std::shared_ptr<FakeVellumTimers> timers;
            Vellum streamed(Qt::LeftToRight, QString(), {}, {}, true, nullptr, vt::fakeServices(&timers));
            vt::layOut(&streamed, 520);
            for (qsizetype at = chunk; at < text.size(); at += chunk) streamed.setText(text.left(at), true);
            if (end == End::finalText) {
                streamed.setText(text, false);
            } else {
                streamed.setText(text, true);
                timers->advance(250);
            }
            vt::layOut(&streamed, 520);
            Vellum fresh(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
            vt::layOut(&fresh, 520);
            expectSameView(streamed.streamingView()->viewAt(1), fresh.streamingView()->viewAt(1), where);
            if (end == End::pause) {
                // The reply goes on after the pause and closes: still the fresh build's view.
                const QString more = text + longPython(90).mid(longPython(80).size()) + QStringLiteral("```\n\nDone.");
                for (qsizetype at = text.size() + chunk; at < more.size(); at += chunk)
                    streamed.setText(more.left(at), true);
                streamed.setText(more, false);
                vt::layOut(&streamed, 520);
                Vellum again(Qt::LeftToRight, more, {}, {}, false, nullptr, vt::fakeServices());
                vt::layOut(&again, 520);
                expectSameView(streamed.streamingView()->viewAt(1), again.streamingView()->viewAt(1),
                    where + QStringLiteral(" then closed"));
            }
        }
    }
}
