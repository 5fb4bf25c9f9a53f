// What the streaming view shows of a reply still arriving: open fences as they are, an open
// formula closed, and with the reveal switched on, text held back until it is safe and shown
// frame by frame on the fake clock.
#include "view_test_util.h"

#include <gtest/gtest.h>

using namespace vellum;

namespace {

VellumConfig config(std::shared_ptr<ViewServices> services) { return vt::defaultConfig(std::move(services)); }

QString lastShown(const IncrementalMdView &v) { return v.segments().isEmpty() ? QString() : v.segments().last(); }

QString words(int n)
{
    QString s;
    for (int i = 0; i < n; ++i) s += QStringLiteral("word%1 ").arg(i % 10);
    return s;
}

} // namespace

TEST(HoldRules, WithTheRevealOffOnlyOpenFormulasAreClosed)
{
    struct Case {
        const char *name;
        QString first, then; // the view's first text, then one appended chunk
        QString shownLast;   // the last segment shown after the chunk
    };
    const std::vector<Case> cases = {
        {"display formula", QStringLiteral("Area:"), QStringLiteral("Area:\n\n\\[ x^2"), QStringLiteral("\\[ x^2 \\]")},
        {"inline formula", QStringLiteral("Say"), QStringLiteral("Say \\(a+b"), QStringLiteral("Say \\(a+b \\)")},
        {"open fence left as it is", QStringLiteral("Code:"), QStringLiteral("Code:\n\n```tex\n\\[ x"),
            QStringLiteral("```tex\n\\[ x")},
        {"formula after a closed fence", QStringLiteral("Code:"),
            QStringLiteral("Code:\n\n```\n\\( a\n```\nthen \\( b"), QStringLiteral("```\n\\( a\n```\nthen \\( b \\)")},
        {"dollars never delimit", QStringLiteral("Cost"), QStringLiteral("Cost $5 and $x"),
            QStringLiteral("Cost $5 and $x")},
    };
    for (const Case &c : cases) {
        IncrementalMdView view(config(vt::fakeServices()));
        view.setText(c.first, true);
        view.setText(c.then, true);
        ASSERT_FALSE(view.segments().isEmpty()) << c.name;
        EXPECT_EQ(lastShown(view), c.shownLast)
            << c.name << " (segments: " << view.allSegments().join(QStringLiteral(" | ")).toStdString() << ")";
        EXPECT_FALSE(view.holdPending()) << c.name;
        // Once the reply is complete the text is shown as written.
        view.setText(c.then, false);
        EXPECT_EQ(view.segments(), view.allSegments()) << c.name;
    }
}

TEST(HoldRules, TheFirstTextIsShownUnchanged)
{
    IncrementalMdView view(config(vt::fakeServices()));
    view.setText(QStringLiteral("Area:\n\n\\[ x^2"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("\\[ x^2"));
    EXPECT_EQ(view.shownCharacters(), view.totalCharacters());
    EXPECT_FALSE(view.ticking());
}

TEST(HoldRules, TheLastFenceThatClosesIsFound)
{
    struct Case {
        QString segment;
        qsizetype after;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("plain text"), 0}, {QStringLiteral("```\ncode\n```\nafter"), 13},
        {QStringLiteral("```\ncode\n```"), 12}, // at most the segment's length
        {QStringLiteral("```\na\n```\n~~~\nb\n~~~\nc"), 20}, {QStringLiteral("```\nstill open"), 0},
        {QStringLiteral("> ```\n> q\nout of the quote"), 10}, // the quote ended the fence
    };
    for (const Case &c : cases) EXPECT_EQ(afterLastFence(c.segment), c.after) << c.segment.toStdString();
}

TEST(RevealOn, ALoneDisplayOpenerWaitsForItsCloserOrTheRelease)
{
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setSwitches(true, false);
    view.setText(QStringLiteral("Intro."), true);
    view.setText(QStringLiteral("Intro.\n\n\\["), true);
    EXPECT_EQ(view.segments(), QStringList{QStringLiteral("Intro.")});
    EXPECT_TRUE(view.holdPending());
    timers->advance(1499);
    EXPECT_EQ(view.segments().size(), 1);
    timers->advance(1);
    EXPECT_EQ(lastShown(view), QStringLiteral("\\["));
    // The next chunk holds again and arms a new release.
    view.setText(QStringLiteral("Intro.\n\n\\[ a"), true);
    view.setText(QStringLiteral("Intro.\n\n\\[ a = b \\]"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("\\[ a = b \\]"));
}

TEST(RevealOn, UnsafeTextIsHeldAndShownTextIsNeverTakenBack)
{
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setSwitches(true, false);
    view.setText(QStringLiteral("Start."), true);
    view.setText(QStringLiteral("Start.\n\nSay **bol"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say "));
    EXPECT_TRUE(view.holdPending());
    view.setText(QStringLiteral("Start.\n\nSay **bold** now"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say **bold** now"));
    // The release shows the whole tail until the next change; shown text stays shown after it.
    view.setText(QStringLiteral("Start.\n\nSay **bold** now *and"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say **bold** now "));
    timers->advance(1500);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say **bold** now *and"));
    // What the release showed stays; what arrives after the open "*" is held again.
    view.setText(QStringLiteral("Start.\n\nSay **bold** now *and more"), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say **bold** now *and"));
    EXPECT_TRUE(view.holdPending());
    view.setText(QStringLiteral("Start.\n\nSay **bold** now *and more*."), true);
    EXPECT_EQ(lastShown(view), QStringLiteral("Say **bold** now *and more*."));
}

TEST(RevealOn, ReplacedTextsRestartOrContinue)
{
    const QString base = QStringLiteral("Intro line.\n\n") + words(40);
    const QString dollars = base.left(20) + QStringLiteral("$x$") + base.mid(23);
    struct Case {
        const char *name;
        QString old, next;
        bool restarts;
    };
    const std::vector<Case> cases = {
        {"differs from the first character", base, QStringLiteral("Other text entirely."), true},
        {"a dollar rewritten as a backslash", dollars, base.left(20) + QStringLiteral("\\(x\\)") + base.mid(23), false},
        {"at most 168 characters changed at the end", base, base.left(base.size() - 168) + QStringLiteral("tail"),
            false},
        {"more than 168 characters changed", base, base.left(base.size() - 169) + QStringLiteral("tail"), true},
    };
    for (const Case &c : cases) {
        std::shared_ptr<FakeVellumTimers> timers;
        IncrementalMdView view(config(vt::fakeServices(&timers)));
        view.setSwitches(true, false);
        view.setText(c.old, true);
        ASSERT_EQ(view.shownCharacters(), view.totalCharacters()) << c.name; // the first text shows at once
        const int64_t before = view.engine().revealed();
        view.setText(c.next, true);
        if (c.restarts) EXPECT_EQ(view.engine().revealed(), 0) << c.name;
        else EXPECT_EQ(view.engine().revealed(), before) << c.name;
    }
}

TEST(RevealOn, ArrivingTextAppearsFrameByFrameAndTheBacklogDrainsFastAtTheEnd)
{
    auto backlogAfter = [](bool endStream, int ms) {
        std::shared_ptr<FakeVellumTimers> timers;
        IncrementalMdView view(config(vt::fakeServices(&timers)));
        view.setSwitches(true, false);
        view.setText(QStringLiteral("Intro."), true);
        const QString full = QStringLiteral("Intro.\n\n") + words(600);
        view.setText(full, true);
        EXPECT_TRUE(view.ticking());
        EXPECT_LT(view.shownCharacters(), view.totalCharacters());
        const double backlog = double(view.totalCharacters() - view.shownCharacters());
        if (endStream) view.setText(full, false);
        timers->advance(ms);
        return double(view.totalCharacters() - view.shownCharacters()) / backlog;
    };
    // 0.15 s of fast-forward takes the backlog down by about e, streaming on by much less.
    EXPECT_LT(backlogAfter(true, 160), 0.45);
    EXPECT_GT(backlogAfter(false, 160), 0.6);
    // Everything is shown in the end and the ticker stops itself.
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setSwitches(true, false);
    view.setText(QStringLiteral("Intro."), true);
    view.setText(QStringLiteral("Intro.\n\nSecond **part** of it.\n\nThird."), false);
    timers->advance(3000);
    EXPECT_EQ(view.shownCharacters(), view.totalCharacters());
    EXPECT_FALSE(view.ticking());
    EXPECT_EQ(timers->pending(), 0);
    EXPECT_EQ(view.segments().size(), 3);
}

TEST(RevealOn, AFrameWithNoElapsedTimeChangesNothing)
{
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setSwitches(true, false);
    view.setText(QStringLiteral("Intro."), true);
    view.setText(QStringLiteral("Intro.\n\n") + words(100), true);
    view.frame(40);
    const int64_t shown = view.shownCharacters();
    const double clock = view.engine().clock();
    const int renders = view.renderCount();
    view.frame(40);
    EXPECT_EQ(view.shownCharacters(), shown);
    EXPECT_EQ(view.engine().clock(), clock);
    EXPECT_EQ(view.renderCount(), renders);
}

TEST(RevealOn, APartlyShownSegmentIsCutAndTurningTheRevealOffShowsAll)
{
    std::shared_ptr<FakeVellumTimers> timers;
    IncrementalMdView view(config(vt::fakeServices(&timers)));
    view.setSwitches(true, false);
    view.setText(QStringLiteral("Intro."), true);
    view.setText(
        QStringLiteral("Intro.\n\nA **long** paragraph with [a link](https://example.com) in it and ") + words(80),
        true);
    vt::layOut(&view, 500);
    view.frame(30);
    ASSERT_GT(view.shownCharacters(), 6);
    ASSERT_LT(view.shownCharacters(), view.totalCharacters());
    auto *cut = view.findChild<QWidget *>(QStringLiteral("vellumSegments"));
    ASSERT_NE(cut, nullptr);
    const int partHeight = view.heightForWidth(500);
    view.setSwitches(false, false);
    EXPECT_EQ(view.shownCharacters(), view.totalCharacters());
    EXPECT_FALSE(view.ticking());
    EXPECT_GT(view.heightForWidth(500), partHeight);
}
