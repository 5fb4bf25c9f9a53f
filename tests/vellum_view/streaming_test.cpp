// The streaming view: per-segment caches, definitions that invalidate exactly their
// segments, block segments shown directly, and the label while chunks arrive.
#include "view_test_util.h"

#include "vellum_view/bidi_text.h"
#include "vellum_view/blocks.h"
#include "vellum_view/code_field.h"
#include "vellum/plusparse/ast.h"

#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

VellumConfig config(std::shared_ptr<ViewServices> services) { return vt::defaultConfig(std::move(services)); }

bool hasLink(const MdNodes &nodes)
{
    for (const MdNodePtr &n : nodes) {
        if (n->kind == MdKind::Link) return true;
        if (const auto *p = mdAs<MdParagraph>(n); p && hasLink(p->children)) return true;
    }
    return false;
}

} // namespace

TEST(StreamingView, AnAppendedSentenceKeepsEarlierSegmentsAsTheyWere)
{
    IncrementalMdView view(config(vt::fakeServices()));
    view.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond"), true);
    vt::layOut(&view, 600);
    ASSERT_EQ(view.segments().size(), 3);
    std::vector<std::shared_ptr<const MdDocument>> docs;
    std::vector<std::shared_ptr<const Runs>> runs;
    std::vector<QWidget *> views;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(view.documentAt(i));
        runs.push_back(view.runsAt(i));
        views.push_back(view.viewAt(i));
    }
    const int parses = view.parseCount(), renders = view.renderCount();
    view.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond sentence grows."), true);
    ASSERT_EQ(view.segments().size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(view.documentAt(i), docs[size_t(i)]);
        EXPECT_EQ(view.runsAt(i), runs[size_t(i)]);
        EXPECT_EQ(view.viewAt(i), views[size_t(i)]);
    }
    EXPECT_NE(view.documentAt(2), docs[2]);
    EXPECT_NE(view.viewAt(2), views[2]);
    EXPECT_EQ(view.parseCount(), parses + 1);
    EXPECT_EQ(view.renderCount(), renders + 1);
}

TEST(StreamingView, ALaterDefinitionReparsesOnlyTheSegmentThatLookedItUp)
{
    IncrementalMdView view(config(vt::fakeServices()));
    const QString start = QStringLiteral("See [x] here.\n\nNo references at all.\n\n");
    view.setText(start + QStringLiteral("Tail"), true);
    ASSERT_EQ(view.segments().size(), 3);
    ASSERT_FALSE(hasLink(view.documentAt(0)->blocks));
    const auto referring = view.documentAt(0), unrelated = view.documentAt(1);
    const auto unrelatedRuns = view.runsAt(1);
    view.setText(start + QStringLiteral("Tail\n\n[x]: https://example.com/x"), true);
    EXPECT_NE(view.documentAt(0), referring);
    EXPECT_TRUE(hasLink(view.documentAt(0)->blocks));
    EXPECT_EQ(view.documentAt(1), unrelated);
    EXPECT_EQ(view.runsAt(1), unrelatedRuns);
}

TEST(StreamingView, ABaseStyleOrDirectionDropsRenderedCachesNotParses)
{
    IncrementalMdView view(config(vt::fakeServices()));
    view.setText(QStringLiteral("One.\n\nTwo."), false);
    const auto doc = view.documentAt(0);
    const auto runs = view.runsAt(0);
    QWidget *shown = view.viewAt(0);

    VellumConfig onlyCallback = view.config();
    onlyCallback.onLinkTap = [](const QString &, const QString &) {};
    view.setConfig(onlyCallback);
    EXPECT_EQ(view.runsAt(0), runs);
    EXPECT_EQ(view.viewAt(0), shown);

    VellumConfig bigger = view.config();
    bigger.style.size = 18;
    view.setConfig(bigger);
    EXPECT_EQ(view.documentAt(0), doc);
    EXPECT_NE(view.runsAt(0), runs);

    const auto runs2 = view.runsAt(0);
    VellumConfig rtl = view.config();
    rtl.textDirection = Qt::RightToLeft;
    view.setConfig(rtl);
    EXPECT_EQ(view.documentAt(0), doc);
    EXPECT_NE(view.runsAt(0), runs2);

    // A theme change (a new look) re-renders and keeps the parse.
    const auto runs3 = view.runsAt(0);
    view.setLook(std::make_shared<const VellumLook>(VellumLook::defaults(true)));
    EXPECT_EQ(view.documentAt(0), doc);
    EXPECT_NE(view.runsAt(0), runs3);
}

TEST(StreamingView, ABlockSegmentIsShownAsTheBlockItself)
{
    IncrementalMdView view(config(vt::fakeServices()));
    view.setText(QStringLiteral("Intro.\n\n```python\nprint(1)\n```\n\n---"), false);
    vt::layOut(&view, 500);
    ASSERT_GE(view.segments().size(), 2);
    EXPECT_NE(qobject_cast<CodeField *>(view.viewAt(1)), nullptr) << view.viewAt(1)->metaObject()->className();
    EXPECT_EQ(view.viewAt(0)->objectName(), QStringLiteral("vellumParagraph"));
}

TEST(StreamingView, WhileChunksArriveOneContainerCarriesTheWholeLabel)
{
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setAccessibleNavigation(true);
    view.setText(QStringLiteral("Hello **there**."), true);
    EXPECT_FALSE(view.arriving()); // the first text is no arrival
    view.setText(QStringLiteral("Hello **there**.\n\nMore `code`"), true);
    EXPECT_TRUE(view.arriving());
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Hello there.\nMore code"));
    timers->advance(200);
    view.setText(QStringLiteral("Hello **there**.\n\nMore `code` here"), true);
    timers->advance(200);
    EXPECT_TRUE(view.arriving()); // 250 ms from the last chunk, not the first
    timers->advance(60);
    EXPECT_FALSE(view.arriving());
    EXPECT_TRUE(view.accessibleName().isEmpty());

    // Without assistive navigation the container has no label.
    view.setAccessibleNavigation(false);
    view.setText(QStringLiteral("Hello **there**.\n\nMore `code` here, and more"), true);
    EXPECT_TRUE(view.arriving());
    EXPECT_TRUE(view.accessibleName().isEmpty());
    // A replaced text is no arrival.
    timers->advance(300);
    view.setText(QStringLiteral("Something else"), true);
    EXPECT_FALSE(view.arriving());
}

TEST(StreamingView, AnEmptyTextShowsAnEmptyColumn)
{
    IncrementalMdView view(config(vt::fakeServices()));
    view.setText(QString(), false);
    EXPECT_TRUE(view.segments().isEmpty());
    EXPECT_EQ(view.heightForWidth(400), 0);
}

TEST(StreamingView, AGrowingCodeBlockKeepsItsViewAndItsLines)
{
    IncrementalMdView view(config(vt::fakeServices()));
    QString text = QStringLiteral("Script:\n\n```python\nx = 1\n");
    view.setText(text, true);
    vt::layOut(&view, 500);
    auto *field = qobject_cast<CodeField *>(view.viewAt(1));
    ASSERT_NE(field, nullptr);
    for (int i = 0; i < 20; ++i) {
        text += QStringLiteral("y_%1 = x + %1\n").arg(i);
        view.setText(text, true);
    }
    view.setText(text + QStringLiteral("```"), false);
    EXPECT_EQ(view.viewAt(1), field);
    EXPECT_EQ(view.viewReuseCount(), 21);
    EXPECT_TRUE(field->code().contains(QStringLiteral("y_19 = x + 19")));
    // Another language in the same place is a new view.
    view.setText(QStringLiteral("Script:\n\n```bash\necho 1\n```"), false);
    EXPECT_NE(view.viewAt(1), field);
}

TEST(StreamingView, AReplyBuiltBeforeItIsSizedIsLaidOutOnlyAtItsWidth)
{
    // Built first and sized after (as its owner does): no paragraph may be laid out at the
    // default size of a new widget on the way, only at the width it gets.
    const QString text = QStringLiteral("A paragraph long enough to wrap at any narrow width it might be given.\n\n"
                                        "> A quote, whose content sits inside the bar's inset.\n\n"
                                        "- an item\n  > and a quote in it\n");
    InsetBox::resetSmallestContentWidth();
    Vellum v(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
    EXPECT_EQ(InsetBox::smallestContentWidthAsked(), std::numeric_limits<int>::max()) << "laid out before it was sized";
    v.resize(720, v.heightForWidth(720));
    vt::layOut(&v, 720);
    EXPECT_GT(InsetBox::smallestContentWidthAsked(), 600);
}

TEST(StreamingView, AnInlineFormulaOfAReplyBuiltBeforeItIsSizedSitsBesideItsWords)
{
    // The paragraph's one layout must make room for the formula: in either direction it
    // stays inside the paragraph and off the words around it.
    struct Case {
        Qt::LayoutDirection dir;
        const char *text;
    };
    for (const Case &k :
        {Case{Qt::LeftToRight, "Earlier text.\n\nThe formula \\(P = 0.052 \\times h\\) gives the pressure."},
            Case{Qt::RightToLeft, "نص سابق.\n\nالمعادلة \\(P = 0.052 \\times h\\) تعطي الضغط."}}) {
        SCOPED_TRACE(k.text);
        Vellum v(k.dir, QString::fromUtf8(k.text), {}, {}, false, nullptr, vt::fakeServices());
        v.resize(720, v.heightForWidth(720));
        v.show();
        QApplication::processEvents();
        auto *formula = v.findChild<QWidget *>(QStringLiteral("vellumInlineFormula"));
        ASSERT_NE(formula, nullptr);
        auto *p = qobject_cast<BidiText *>(formula->parentWidget());
        ASSERT_NE(p, nullptr);
        const QRect box = formula->geometry();
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), p->width());
        const QString text = p->document()->toPlainText();
        const int at = int(text.indexOf(QChar::ObjectReplacementCharacter));
        ASSERT_GT(at, 1);
        for (const QRectF &r : p->rangeRects(0, at - 1)) EXPECT_FALSE(r.intersects(QRectF(box)));
        for (const QRectF &r : p->rangeRects(at + 2, int(text.size()))) EXPECT_FALSE(r.intersects(QRectF(box)));
    }
}

TEST(StreamingView, BlocksOfSeveralViewsLayTheirParagraphsOutOnceAtTheWidthTheyGet)
{
    // A list of several items, a top heading over its rule and an alert are columns of views
    // made inside a segment: built before the reply is sized, none may lay its paragraphs out
    // at a new widget's default size first. Sized once, each paragraph is laid out once.
    const QString texts[] = {
        QStringLiteral("- a first item long enough to wrap at a narrow width\n- a second item\n- a third item\n"),
        QStringLiteral("1. one\n2. two\n   - two and a half\n   - two and three quarters\n3. three\n"),
        QStringLiteral("# A heading over its rule\n"),
        QStringLiteral("> [!WARNING]\n> Check the pit volumes.\n>\n> - and the flow line\n> - and the trip tank\n"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        InsetBox::resetSmallestContentWidth();
        const int before = BidiText::layoutsMade();
        Vellum v(Qt::LeftToRight, text, {}, {}, false, nullptr, vt::fakeServices());
        EXPECT_EQ(BidiText::layoutsMade(), before) << "laid out before it was sized";
        EXPECT_EQ(InsetBox::smallestContentWidthAsked(), std::numeric_limits<int>::max())
            << "laid out before it was sized";
        v.resize(720, v.heightForWidth(720)); // as its owner sizes it, before showing it
        v.show();
        QApplication::processEvents();
        const auto paragraphs = v.findChildren<BidiText *>();
        ASSERT_FALSE(paragraphs.isEmpty());
        EXPECT_EQ(BidiText::layoutsMade() - before, paragraphs.size());
        for (const BidiText *p : paragraphs) EXPECT_GT(p->width(), 600) << p->plainText().toStdString();
    }
}
