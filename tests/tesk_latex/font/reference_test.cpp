// The readers against an outside reference: fontTools (Debian's python3-fonttools) reads
// the same files, and every glyph's advance and outline bounds, the character map, the
// MATH constants, italics, top accents, constructions and "ssty" alternates must agree.
// Without fontTools the test skips, saying why.
#include "font_test_util.h"

#include "tesk_latex/font/gsub.h"
#include "tesk_latex/font/math_font.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace tesk::latex::test {
namespace {

// Checks the font readers by running a Python script on a font file and comparing the JSON it
// prints with what the C++ side reads from the same file. Each test gets its JSON from
// reference(), leaves early through the skip macro if there is nothing to compare, then hands
// parts of the object to the compare helpers. Those helpers return void because gtest's fatal
// assertions return from the function they stand in. Such a return ends only the helper, so the
// calling test goes on to its next comparison.
QString pythonWithFontTools()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import fontTools")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return candidate;
        p.kill();
        p.waitForFinished(5000);
    }
    return {};
}

// What fontTools reads, or an empty object when it cannot run.
QJsonObject reference(const QString &font, const QStringList &locations = {})
{
    // Being static, the search for an interpreter runs here once per process, and later calls
    // reuse its result.
    static const QString python = pythonWithFontTools();
    if (python.isEmpty()) return {};
    QProcess p;
    p.start(python,
        QStringList{QStringLiteral(KESTROVE_SOURCE_DIR "/tests/tesk_latex/font/font_reference.py"), font} + locations);
    // False also covers a process that never started, so that case ends here too.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        // ADD_FAILURE records the failure without returning. The ASSERT macros can't be used here,
        // since this function returns a value.
        ADD_FAILURE() << "fontTools did not finish reading " << font.toStdString();
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    // Output that isn't a JSON object still yields an empty object below, which the skip macro's
    // assertion then stops on.
    if (!doc.isObject()) ADD_FAILURE() << "fontTools failed: " << p.readAllStandardError().toStdString();
    return doc.object();
}

// Use this only directly in a function returning void, because both GTEST_SKIP and ASSERT_FALSE
// return from it. An empty reference is a skip when no interpreter has fontTools, but a failure
// when one does. It expands to two statements, so it can't be the body of an if without braces.
#define SKIP_WITHOUT_FONTTOOLS(ref)                                                                                    \
    if (pythonWithFontTools().isEmpty()) GTEST_SKIP() << "python3-fonttools is not installed (bash scripts/setup.sh)"; \
    ASSERT_FALSE(ref.isEmpty())

// Advances and exact outline bounds of every glyph.
void compareGlyphs(const OpenTypeFont &font, const QJsonArray &glyphs, const char *where)
{
    // Fatal, because the loop takes its range from the JSON and uses the index as a glyph number
    // in the font.
    ASSERT_EQ(glyphs.size(), font.glyphCount()) << where;
    int mismatches = 0;
    // Stops after ten differing glyphs, so a systematic error doesn't flood the log with one
    // failure per glyph.
    for (int g = 0; g < glyphs.size() && mismatches < 10; ++g) {
        const QJsonArray e = glyphs[g].toArray();
        const GlyphPath &path = font.outline(g);
        bool same = std::fabs(font.advance(g) - e[0].toDouble()) < 1e-9;
        // An entry holding only the advance stands for a glyph without bounds. The addresses are
        // compared, so the path must return the shared zero object itself; another box with equal
        // values fails.
        if (e.size() == 1) {
            same = same && &path.bounds() == &GlyphBounds::zero();
        } else {
            const GlyphBounds &b = path.bounds();
            const double want[4] = {e[1].toDouble(), e[2].toDouble(), e[3].toDouble(), e[4].toDouble()};
            const double got[4] = {b.xMin, b.yMin, b.xMax, b.yMax};
            // The order is xMin, yMin, xMax, yMax on both sides. The tolerance is wider than the
            // advance's 1e-9.
            for (int i = 0; i < 4; ++i) same = same && std::fabs(want[i] - got[i]) < 1e-6;
        }
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << where << " glyph " << g << ": advance " << font.advance(g) << " bounds "
                          << path.bounds().toString().toStdString() << ", fontTools "
                          << QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString();
        }
    }
}

void compareCmap(const OpenTypeFont &font, const QJsonObject &cmap)
{
    // Equal sizes, together with the lookup of every reference key below, rule out code points
    // that only our side has. The JSON keys are decimal: "97" is the letter a.
    EXPECT_EQ(qsizetype(font.codePoints().size()), cmap.size());
    for (auto it = cmap.begin(); it != cmap.end(); ++it)
        ASSERT_EQ(font.glyphForCodePoint(char32_t(it.key().toUInt())), it.value().toInt())
            << "U+" << it.key().toStdString();
}

void compareConstruction(const GlyphConstruction *ours, const QJsonObject &theirs, const QString &glyph)
{
    // Fatal, since a null construction would be dereferenced on the next lines.
    ASSERT_TRUE(ours) << glyph.toStdString();
    const QJsonArray variants = theirs[QStringLiteral("variants")].toArray();
    ASSERT_EQ(qsizetype(ours->variants.size()), variants.size()) << glyph.toStdString();
    for (int i = 0; i < variants.size(); ++i) {
        EXPECT_EQ(ours->variants[i].glyph, variants[i].toArray()[0].toInt());
        EXPECT_EQ(ours->variants[i].advanceMeasurement, variants[i].toArray()[1].toInt());
    }
    // A missing key reads as an empty array, so a glyph without an assembly must have no parts on
    // our side either.
    const QJsonArray parts = theirs[QStringLiteral("parts")].toArray();
    ASSERT_EQ(qsizetype(ours->parts.size()), parts.size()) << glyph.toStdString();
    for (int i = 0; i < parts.size(); ++i) {
        const QJsonArray p = parts[i].toArray();
        EXPECT_EQ(ours->parts[i].glyph, p[0].toInt());
        EXPECT_EQ(ours->parts[i].startConnectorLength, p[1].toInt());
        EXPECT_EQ(ours->parts[i].endConnectorLength, p[2].toInt());
        EXPECT_EQ(ours->parts[i].fullAdvance, p[3].toInt());
        // Only bit 0 of the part flags marks an extender: flags 1 give true, flags 2 give false.
        EXPECT_EQ(ours->parts[i].extender, (p[4].toInt() & 1) != 0);
    }
    EXPECT_EQ(ours->italicsCorrection, theirs[QStringLiteral("italic")].toInt(0));
}

void compareMathFont(const MathFont &math, const QString &path)
{
    const QJsonObject ref = reference(path);
    SKIP_WITHOUT_FONTTOOLS(ref);
    const OpenTypeFont &font = math.font();
    EXPECT_EQ(font.glyphCount(), ref[QStringLiteral("glyphCount")].toInt());
    EXPECT_EQ(font.unitsPerEm(), ref[QStringLiteral("unitsPerEm")].toInt());
    compareCmap(font, ref[QStringLiteral("cmap")].toObject());
    compareGlyphs(font, ref[QStringLiteral("glyphs")].toArray(), "default");

    const QJsonObject m = ref[QStringLiteral("math")].toObject();
    const QJsonObject constants = m[QStringLiteral("constants")].toObject();
    // Counted on the reference's side, so a constant that names() lacks is noticed too.
    EXPECT_EQ(constants.size(), 56);
    for (const QString &name : MathConstants::names()) {
        ASSERT_TRUE(constants.contains(name)) << name.toStdString();
        EXPECT_EQ(math.table().constants()[name], constants[name].toInt()) << name.toStdString();
    }
    EXPECT_EQ(math.table().minConnectorOverlap(), m[QStringLiteral("minConnectorOverlap")].toInt());
    const QJsonObject italics = m[QStringLiteral("italics")].toObject();
    for (auto it = italics.begin(); it != italics.end(); ++it)
        EXPECT_EQ(math.table().italicsCorrection(it.key().toInt()), it.value().toInt()) << it.key().toStdString();
    const QJsonObject accents = m[QStringLiteral("topAccents")].toObject();
    for (auto it = accents.begin(); it != accents.end(); ++it)
        EXPECT_EQ(math.table().topAccentAttachment(it.key().toInt()), it.value().toInt()) << it.key().toStdString();
    // A glyph without an entry in either table answers none.
    int uncovered = 0;
    while (italics.contains(QString::number(uncovered))) ++uncovered;
    // The lowest glyph number missing from the italics: with entries for 0 and 1 but not 2, glyph
    // 2 is asked.
    EXPECT_FALSE(math.table().italicsCorrection(uncovered));

    for (const bool vertical : {true, false}) {
        const QJsonObject all = m[vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal")].toObject();
        // Without this, an empty object would let the loop below pass without comparing anything.
        EXPECT_FALSE(all.isEmpty());
        for (auto it = all.begin(); it != all.end(); ++it) {
            const int g = it.key().toInt();
            compareConstruction(
                vertical ? math.table().verticalConstruction(g) : math.table().horizontalConstruction(g),
                it.value().toObject(), it.key());
        }
    }

    const QJsonObject ssty = ref[QStringLiteral("ssty")].toObject();
    for (auto it = ssty.begin(); it != ssty.end(); ++it) {
        const QJsonArray alts = it.value().toArray();
        // Levels count from 1 and the array from 0, so level 2 is compared with alts[1].
        for (int level = 1; level <= alts.size(); ++level)
            EXPECT_EQ(math.scriptVariant(it.key().toInt(), level), alts[level - 1].toInt()) << it.key().toStdString();
    }
    int withVariant = 0;
    // scriptVariant() gives back the glyph itself when it has no variant, so this counts the
    // glyphs that do have one. Matching the reference's count catches variants given to glyphs
    // that the loop above never visits.
    for (int g = 0; g < font.glyphCount(); ++g) withVariant += math.scriptVariant(g, 1) != g;
    EXPECT_EQ(withVariant, ssty.size());
}

TEST(FontToolsReference, LatinModernMath) { compareMathFont(MathFont::latinModern(), latinModernPath()); }

TEST(FontToolsReference, StixMath) { compareMathFont(MathFont::stixTwo(), stixMathPath()); }

TEST(FontToolsReference, DejaVuSansTrueTypeOutlines)
{
    // Only the character map and the default outlines are compared for this font; no MATH data is
    // involved.
    const QJsonObject ref = reference(dejaVuPath());
    SKIP_WITHOUT_FONTTOOLS(ref);
    const auto font = OpenTypeFont::parse(readFile(dejaVuPath()));
    compareCmap(*font, ref[QStringLiteral("cmap")].toObject());
    compareGlyphs(*font, ref[QStringLiteral("glyphs")].toArray(), "default");
}

TEST(FontToolsReference, VariableFixturesAtSeveralWeights)
{
    // Both ends of the axis and points on either side of its default, 400, which the "default"
    // glyphs already cover. 650 lies halfway from 400 to 900, but the fixtures' avar map turns
    // that 0.5 into 0.25, so a reader that left avar out would get different outlines.
    const QStringList weights = {QStringLiteral("wght=100"), QStringLiteral("wght=250"), QStringLiteral("wght=525"),
        QStringLiteral("wght=650"), QStringLiteral("wght=775"), QStringLiteral("wght=900")};
    for (const char *name : {"variable-glyf.ttf", "variable-cff2.otf"}) {
        // One run of the script returns the default glyphs and those at every listed weight.
        const QJsonObject ref = reference(fixturePath(name), weights);
        // Inside the loop this still leaves the whole test, not just this fixture.
        SKIP_WITHOUT_FONTTOOLS(ref);
        const auto font = OpenTypeFont::parse(readFile(fixturePath(name)));
        compareCmap(*font, ref[QStringLiteral("cmap")].toObject());
        compareGlyphs(*font, ref[QStringLiteral("glyphs")].toArray(), name);
        for (const QJsonValue &v : ref[QStringLiteral("locations")].toArray()) {
            // The weight comes from the result itself, so the instance matches its glyphs whatever
            // order the locations arrive in.
            const double wght = v[QStringLiteral("location")][QStringLiteral("wght")].toDouble();
            // The instance is cached on the root font and returned by reference, so font must
            // outlive inst.
            const OpenTypeFont &inst = font->instance({{QStringLiteral("wght"), wght}});
            const std::string where = std::string(name) + " wght " + std::to_string(int(wght));
            compareGlyphs(inst, v[QStringLiteral("glyphs")].toArray(), where.c_str());
        }
    }
}

} // namespace
} // namespace tesk::latex::test
