// The leading runs of long-indented lines (and whether they hold a table bar), remembered
// while a text is parsed: every view of a line, whichever end of its run it starts at and in
// whichever order the views are asked about, gets what a scan of the view gives.
#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/line_views.h"
#include "vellum/plusparse/utf8_view.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace vellum;

namespace {

struct Runs {
    int indentation;
    qsizetype firstNonSpaceTab;
    bool blank;
    qsizetype quote;
    int markers;
    bool bar;
    bool operator==(const Runs &o) const
    {
        return indentation == o.indentation && firstNonSpaceTab == o.firstNonSpaceTab && blank == o.blank &&
               quote == o.quote && markers == o.markers && bar == o.bar;
    }
};

Runs runsOf(QStringView v)
{
    Runs r{indentation(v), firstNonSpaceTab(v), isBlank(v), 0, 0, containsBar(v)};
    r.quote = quoteRun(v, &r.markers);
    return r;
}

// Lines whose runs are long enough to be remembered: spaces and tabs, quote markers with and
// without spaces between them, a run that fills the whole line, runs that end in a tab.
QString text()
{
    const QString lines[] = {
        QString(70, u' ') + QStringLiteral("- item"),
        QStringLiteral("  \t  \t") + QString(40, u' ') + QStringLiteral("\t\tcode"),
        QStringLiteral("> ").repeated(40) + QStringLiteral("quoted"),
        QString(50, u'>') + QStringLiteral(" \t ") + QString(40, u' ') + QStringLiteral("x"),
        QString(80, u' '),
        QStringLiteral(">\t").repeated(30) + QStringLiteral("  > ") + QString(33, u' ') + QStringLiteral("y"),
        QString(36, u' ') + QString(36, u'\t'),
        QString(40, u' ') + QStringLiteral("| a | b |") + QString(40, u' ') + QStringLiteral("tail"),
    };
    QStringList all;
    for (const QString &l : lines) all << l;
    return all.join(u'\n');
}

std::vector<QStringView> linesOf(const QString &t)
{
    std::vector<QStringView> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype nl = t.indexOf(u'\n', from);
        out.push_back(QStringView(t).mid(from, (nl < 0 ? t.size() : nl) - from));
        if (nl < 0) return out;
        from = nl + 1;
    }
}

TEST(LeadingRuns, EveryViewOfALineGetsWhatAScanGives)
{
    const QString t = text();
    const std::vector<QStringView> lines = linesOf(t);
    // Every suffix of every line, and the answers of a plain scan (no scope lives yet).
    std::vector<QStringView> views;
    for (QStringView l : lines)
        for (qsizetype k = 0; k <= l.size(); ++k) views.push_back(l.mid(k));
    std::vector<Runs> want;
    for (QStringView v : views) want.push_back(runsOf(v));

    std::vector<size_t> forward(views.size());
    for (size_t k = 0; k < forward.size(); ++k) forward[k] = k;
    std::vector<size_t> backward(forward.rbegin(), forward.rend());
    std::vector<size_t> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const std::pair<const char *, const std::vector<size_t> *> orders[] = {
        {"nested blocks taking characters off the front", &forward},
        {"views that start earlier each time", &backward},
        {"any order", &shuffled},
    };
    for (const auto &[name, order] : orders) {
        LeadingRunScope scope(t);
        int wrong = 0;
        for (size_t k : *order) {
            if (runsOf(views[k]) == want[k]) continue;
            ADD_FAILURE() << name << ": view " << QStringView(views[k]).toString().toStdString();
            if (++wrong == 3) break;
        }
        // The same views again, each answered from what the scope has learnt.
        for (size_t k : *order) {
            if (!(runsOf(views[k]) == want[k])) {
                ADD_FAILURE() << name << ", asked again: view " << views[k].toString().toStdString();
                break;
            }
        }
    }
}

TEST(LeadingRuns, ViewsOfOtherTextsAndInnerScopesAreScanned)
{
    const QString t = text();
    const QString other = QString(60, u' ') + QStringLiteral("\t>z");
    const Runs alone = runsOf(other);
    LeadingRunScope outer(t);
    {
        // A text of its own while an inner parse runs, and the outer text again after it.
        LeadingRunScope inner(other);
        EXPECT_TRUE(runsOf(other) == alone);
        EXPECT_TRUE(runsOf(QStringView(other).mid(30)) == runsOf(QStringView(other.mid(30))));
    }
    const QString copy = other; // shares nothing with t
    EXPECT_TRUE(runsOf(QStringView(copy.constData(), copy.size())) == alone);
    const QStringView first = linesOf(t).front();
    EXPECT_EQ(indentation(first), 70);
    EXPECT_EQ(indentation(first.mid(64)), 6);
}

// A UTF-8 line that opens with a few spaces is answered at once (its indent, its first other
// character, whether it is blank); what it gets is what the scan gives (a tab, a longer run,
// a space of another script or only spaces go to the scan).
TEST(LeadingRuns, ShortRunsOfSpacesInUtf8GetWhatTheScanGives)
{
    const char *lines[] = {"", " ", "x", " x", "    x", "        x", "         x", "  \tx", " \t", "\t x",
        "   \xC2\xA0x", "  \xC2\xA0", "  \x7F", "  \x01", "        ", "         ", "  \xE3\x80\x80z"};
    for (const char *l : lines) {
        const QByteArray bytes(l);
        const Utf8View v(bytes);
        EXPECT_EQ(indentation(v), indentationSlow(v)) << l;
        EXPECT_EQ(firstNonSpaceTab(v), firstNonSpaceTabSlow(v)) << l;
        EXPECT_EQ(isBlank(v), isBlankSlow(v)) << l;
        EXPECT_EQ(trimLeftView(v).data(), trimLeftViewT(v).data()) << l;
    }
}

// Indents of every mix of spaces and tabs up to twelve long, before text, a list marker, a
// space of another script or nothing: the UTF-8 answers are a tab's four columns and what the
// same line as a QString gets, on both sides of the nine bytes answered without the scan.
TEST(LeadingRuns, EveryMixOfSpacesAndTabsGetsItsColumns)
{
    for (int len = 0; len <= 12; ++len) {
        for (int bits = 0; bits < (1 << len); ++bits) {
            QByteArray indent;
            int columns = 0;
            for (int k = 0; k < len; ++k) {
                const bool tab = bits >> k & 1;
                indent += tab ? '\t' : ' ';
                columns += tab ? 4 : 1;
            }
            for (const char *rest : {"x", "- x", "", "\xC2\xA0", "1. x"}) {
                const QByteArray bytes = indent + rest;
                const Utf8View v(bytes);
                const QString line = QString::fromUtf8(bytes);
                const std::string name = bytes.toStdString();
                ASSERT_EQ(indentation(v), columns) << name;
                ASSERT_EQ(firstNonSpaceTab(v), len) << name;
                ASSERT_EQ(isBlank(v), isBlank(QStringView(line))) << name;
                ASSERT_EQ(trimLeftView(v).toString(), trimLeftView(QStringView(line)).toString()) << name;
            }
        }
    }
}

} // namespace
