// The compact font format tables (INDEX, DICT, font DICTs, selectors, font matrices) and
// the Type 2 charstring interpreter, on hand-made bytes.
#include "font_test_util.h"

#include "tesk_latex/font/cff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace tesk::latex::test {
namespace {

// ---- byte builders ----

// An INDEX (count 16-bit in CFF, 32-bit in CFF2) with 1-byte or wider offsets.
QByteArray cffIndex(const std::vector<QByteArray> &items, bool cff2 = false)
{
    Bytes b;
    if (cff2) b.u32(std::uint32_t(items.size()));
    else b.u16(int(items.size()));
    if (items.empty()) return b;
    int total = 1;
    for (const QByteArray &i : items) total += int(i.size());
    const int offSize = total < 0x100 ? 1 : total < 0x10000 ? 2 : 3;
    b.u8(offSize);
    int at = 1;
    const auto offset = [&](int v) {
        if (offSize == 3) b.u24(std::uint32_t(v));
        else if (offSize == 2) b.u16(v);
        else b.u8(v);
    };
    offset(at);
    for (const QByteArray &i : items) offset(at += int(i.size()));
    for (const QByteArray &i : items) b.raw(i);
    return b;
}

// Charstring and DICT operands in their shortest integer forms; 29 (DICT) is not used here.
struct Program {
    Bytes b;
    Program &n(int v)
    {
        if (v >= -107 && v <= 107) b.u8(v + 139);
        else if (v >= 108 && v <= 1131) b.u8(247 + ((v - 108) >> 8)).u8((v - 108) & 0xFF);
        else if (v <= -108 && v >= -1131) b.u8(251 + ((-v - 108) >> 8)).u8((-v - 108) & 0xFF);
        else b.u8(28).i16(v);
        return *this;
    }
    Program &ns(std::initializer_list<int> vs)
    {
        for (int v : vs) n(v);
        return *this;
    }
    Program &op(int o)
    {
        b.u8(o);
        return *this;
    }
    Program &esc(int o)
    {
        b.u8(12).u8(o);
        return *this;
    }
    Program &raw(std::initializer_list<int> vs)
    {
        b.bytes(vs);
        return *this;
    }
    // A DICT real number from its text ("0.001", "-2.25", "1E-3").
    Program &real(const std::string &text)
    {
        std::vector<int> nibbles;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') nibbles.push_back(c - '0');
            else if (c == '.') nibbles.push_back(10);
            else if (c == '-' && i > 0 && text[i - 1] == 'E') nibbles.back() = 12;
            else if (c == 'E') nibbles.push_back(11);
            else if (c == '-') nibbles.push_back(14);
        }
        nibbles.push_back(15);
        if (nibbles.size() % 2) nibbles.push_back(15);
        b.u8(30);
        for (size_t i = 0; i < nibbles.size(); i += 2) b.u8(nibbles[i] << 4 | nibbles[i + 1]);
        return *this;
    }
    // A DICT integer in the fixed 5-byte form, so that offsets can be patched in later.
    Program &n32(int v)
    {
        b.u8(29).u32(std::uint32_t(v));
        return *this;
    }
    operator QByteArray() const { return b; }
};

// clang-format off
enum T2 { hstem = 1, vstem = 3, vmoveto = 4, rlineto = 5, hlineto = 6, vlineto = 7, rrcurveto = 8, callsubr = 10,
          return_ = 11, endchar = 14, vsindex = 15, blend = 16, hstemhm = 18, hintmask = 19, rmoveto = 21,
          hmoveto = 22, callgsubr = 29 };
enum T2Escape { and_ = 3, div_ = 12, drop = 18, put = 20, get = 21, random_ = 23, mul = 24, sqrt_ = 26, dup = 27,
                exch = 28, index_ = 29, roll = 30, hflex = 34, flex = 35, hflex1 = 36, flex1 = 37 };
// clang-format on

QString text(const std::vector<PathCommand> &commands)
{
    QStringList parts;
    for (const PathCommand &c : commands) parts << c.toString();
    return parts.join(QLatin1Char(' '));
}

struct Outcome {
    QString path;
    std::vector<double> stack;
    QString error;
};

// Runs one glyph program with local and global subroutines laid out after it.
Outcome runCharstring(const QByteArray &glyph, const std::vector<QByteArray> &locals = {},
    const std::vector<QByteArray> &globals = {}, bool cff2 = false, const ItemVariationStore *store = nullptr)
{
    Bytes all;
    all.raw(glyph);
    const int localAt = all.size();
    if (!locals.empty()) all.raw(cffIndex(locals, cff2));
    const int globalAt = all.size();
    all.raw(cffIndex(globals, cff2));
    const QByteArray bytes = all;
    const FontReader reader(bytes);
    std::unique_ptr<CffIndex> local;
    if (!locals.empty()) local = std::make_unique<CffIndex>(reader, localAt, cff2);
    const CffIndex global(reader, globalAt, cff2);
    Type2Charstring t2(reader, &global, local.get(), cff2, store);
    Outcome o;
    try {
        t2.run(0, glyph.size(), 0);
        t2.finish();
    } catch (const FontFormatException &e) {
        o.error = e.message();
    }
    o.path = text(t2.commands());
    o.stack = t2.stack();
    return o;
}

// ---- INDEX and DICT ----

TEST(CffIndex, EmptyIndexSizesAndItemsOutOfRange)
{
    const QByteArray bytes = Bytes().zeros(8);
    const FontReader reader(bytes);
    EXPECT_EQ(CffIndex(reader, 0).end(), 2);
    EXPECT_EQ(CffIndex(reader, 0, true).end(), 4);
    EXPECT_EQ(formatError([&] { CffIndex(reader, 0).item(0); }), QStringLiteral("CFF INDEX item 0 out of range (0)"));

    const QByteArray three = cffIndex({"ab", "", "cde"});
    const FontReader r3(three);
    const CffIndex index(r3, 0);
    EXPECT_EQ(index.count(), 3);
    EXPECT_EQ(index.end(), three.size());
    EXPECT_EQ(index.item(0), (std::pair<FontOffset, FontOffset>{7, 9}));
    EXPECT_EQ(index.item(1), (std::pair<FontOffset, FontOffset>{9, 9}));
    EXPECT_EQ(index.item(2), (std::pair<FontOffset, FontOffset>{9, 12}));
    EXPECT_EQ(formatError([&] { index.item(3); }), QStringLiteral("CFF INDEX item 3 out of range (3)"));
    EXPECT_EQ(formatError([&] { index.item(-1); }), QStringLiteral("CFF INDEX item -1 out of range (3)"));

    // An offset size of 0 or 5 is refused; a count whose offsets are not there is refused
    // before anything is sized by it.
    Bytes bad = Bytes().u16(1).u8(5).u8(1).u8(2);
    const QByteArray badBytes = bad;
    EXPECT_EQ(formatError([&] { CffIndex(FontReader(badBytes), 0); }), QStringLiteral("Invalid offset size 5"));
    const QByteArray huge = Bytes().u32(0xFFFFFFFF).u8(4).u32(1);
    EXPECT_NE(formatError([&] { CffIndex(FontReader(huge), 0, true); }), QString());
}

TEST(CffDict, OperandsRealsAndKeys)
{
    const QByteArray bytes = Program()
                                 .raw({247, 0, 251, 0, 28, 128, 0, 30, 226, 162, 95, 30, 0xFF})
                                 .op(5)
                                 .ns({1, 2, 3, 4, 5})
                                 .esc(7)
                                 .raw({29, 0x7F, 0xFF, 0xFF, 0xFF})
                                 .op(17);
    const FontReader reader(bytes);
    const CffDict dict = parseCffDict(reader, 0, bytes.size());
    EXPECT_EQ(dict.at(5), (std::vector<double>{108, -108, -32768, -2.25, 0}));
    EXPECT_EQ(dict.at(1207), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dict.at(17), (std::vector<double>{2147483647}));

    const QByteArray real = bytes.mid(7, 4);
    const auto [value, next] = parseCffReal(FontReader(real), 1);
    EXPECT_EQ(value, -2.25);
    EXPECT_EQ(next, 4);

    // Reals: exponents, and texts that are no number.
    const struct {
        std::string text;
        double want;
    } reals[] = {{"1E-3", 0.001}, {"12.5E2", 1250}, {".", 0}, {"E", 0}, {"-", 0}};
    for (const auto &c : reals) {
        const QByteArray b = Program().real(c.text);
        EXPECT_EQ(parseCffReal(FontReader(b), 1).first, c.want) << c.text;
    }
    // A real too large for a double is an infinity, never a wrong finite number.
    const QByteArray big = Program().real("1E999");
    EXPECT_TRUE(std::isinf(parseCffReal(FontReader(big), 1).first));

    for (int b : {25, 26, 27, 31, 255}) {
        const QByteArray broken = Program().n(1).op(b);
        EXPECT_EQ(formatError([&] { parseCffDict(FontReader(broken), 0, broken.size()); }),
            QStringLiteral("Invalid CFF DICT byte %1").arg(b));
    }
}

TEST(CffDict, Cff2PrivateBlendKeepsTheDefaults)
{
    // 100 5 7 1 blend with two regions: one value, its two deltas go.
    const QByteArray bytes = Program().ns({100, 5, 7, 1}).op(23).op(6);
    const FontReader reader(bytes);
    EXPECT_EQ(parseCffDict(reader, 0, bytes.size(), [](int) { return 2; }).at(6), (std::vector<double>{100}));
    // Without the region callback (a top DICT) byte 23 is a key like any other.
    EXPECT_EQ(parseCffDict(reader, 0, bytes.size()).at(23), (std::vector<double>{100, 5, 7, 1}));
    // Too few operands for the claimed count: left as they are.
    const QByteArray few = Program().ns({100, 5, 3}).op(23).op(6);
    EXPECT_EQ(parseCffDict(FontReader(few), 0, few.size(), [](int) { return 2; }).at(6), (std::vector<double>{100, 5}));
}

TEST(CffFdSelect, Formats)
{
    const auto select = [](const QByteArray &b, int glyphs, bool cff2 = false) {
        return font_detail::parseFdSelect(FontReader(b), 0, glyphs, cff2);
    };
    std::vector<int> want(25, 0);
    for (int g = 0; g < 10; ++g) want[size_t(g)] = 1;
    for (int g = 10; g < 20; ++g) want[size_t(g)] = 2;
    EXPECT_EQ(select(bytes({3, 0, 2, 0, 0, 1, 0, 10, 2, 0, 20}), 25), want);
    EXPECT_EQ(select(bytes({0, 4, 3, 2}), 3), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(select(bytes({4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 0, 0, 0, 3}), 4, true), (std::vector<int>{0, 7, 7, 0}));
    EXPECT_EQ(select(bytes({4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 0, 0, 0, 3}), 4),
        (std::vector<int>(4, 0))); // CFF has no format 4
    EXPECT_EQ(select(bytes({9}), 3), (std::vector<int>(3, 0)));
    // A range past the glyph count stops at it.
    EXPECT_EQ(select(bytes({3, 0, 1, 0, 1, 5, 0xFF, 0xFF}), 3), (std::vector<int>{0, 5, 5}));
}

TEST(CffFontMatrix, ApplyAndMultiply)
{
    const GlyphPath path({MoveTo{100, 200}, QuadTo{10, 20, 30, 40}, CubicTo{2, 4, 6, 8, 10, 12}, ClosePath});
    const GlyphPath same = applyFontMatrix(path, FontMatrix{0.001, 0, 0, 0.001, 0, 0}, 1000);
    EXPECT_EQ(text(same.commands()), text(path.commands()));
    EXPECT_EQ(applyFontMatrix(path, std::nullopt, 1000).commands().size(), 4u);
    const GlyphPath half = applyFontMatrix(path, FontMatrix{0.0005, 0, 0, 0.0005, 0, 0}, 1000);
    EXPECT_EQ(text(half.commands()), QStringLiteral("M50.0,100.0 Q5.0,10.0 15.0,20.0 C1.0,2.0 3.0,4.0 5.0,6.0 Z"));
    EXPECT_EQ(half.commands()[3].verb, PathVerb::closePath);
    // Skew and offset: x' = s0 x + s2 y + s4, y' = s1 x + s3 y + s5.
    const GlyphPath skewed = applyFontMatrix(GlyphPath({MoveTo{1, 2}}), FontMatrix{1, 2, 3, 4, 5, 6}, 1);
    EXPECT_EQ(text(skewed.commands()), QStringLiteral("M12.0,16.0"));

    const FontMatrix r = font_detail::multiplyFontMatrix({2, 0, 0, 2, 10, 20}, {0.001, 0, 0, 0.001, 0.5, 0});
    const FontMatrix want = {0.002, 0, 0, 0.002, 0.51, 0.02};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r[size_t(i)], want[size_t(i)], 1e-12) << i;
}

// A CFF table: header, Name, top DICT, String and global subroutine INDEXes, CharStrings,
// and either one private DICT or (CID-keyed) font DICTs with a format 3 selector.
struct FontDictSpec {
    std::optional<std::string> matrix;
    std::vector<QByteArray> subrs;
};
QByteArray cffTable(const std::vector<QByteArray> &charStrings, const std::optional<std::string> &topMatrix,
    const std::vector<FontDictSpec> &fontDicts, bool cid, bool withCharStrings = true)
{
    // Every offset is written in the 5-byte form, so a first pass with zeros gives the layout.
    const auto build = [&](int charStringsAt, int fdArrayAt, int fdSelectAt, const std::vector<int> &privateAt,
                           const std::vector<int> &privateSize) {
        Program top;
        if (topMatrix) top.real("0.001").real("0").real("0").real("0.001").real("0").real("0").esc(7);
        if (withCharStrings) top.n32(charStringsAt).op(17);
        if (cid) top.n32(fdArrayAt).esc(36).n32(fdSelectAt).esc(37);
        else if (!privateAt.empty()) top.n32(privateSize[0]).n32(privateAt[0]).op(18);
        return QByteArray(top);
    };
    const auto privateDict = [](const FontDictSpec &fd) {
        // Subrs sit right after the 6-byte private DICT.
        return fd.subrs.empty() ? QByteArray() : QByteArray(Program().n32(6).op(19));
    };
    std::vector<int> privateAt(fontDicts.size(), 0), privateSize(fontDicts.size(), 0);
    int charStringsAt = 0, fdArrayAt = 0, fdSelectAt = 0;
    QByteArray out;
    for (int pass = 0; pass < 2; ++pass) {
        Bytes b;
        b.bytes({1, 0, 4, 1})
            .raw(cffIndex({"A"}))
            .raw(cffIndex({build(charStringsAt, fdArrayAt, fdSelectAt, privateAt, privateSize)}));
        b.raw(cffIndex({})).raw(cffIndex({}));
        charStringsAt = b.size();
        b.raw(cffIndex(charStrings));
        if (cid) {
            fdArrayAt = b.size();
            std::vector<QByteArray> dicts;
            for (size_t i = 0; i < fontDicts.size(); ++i) {
                Program fd;
                if (fontDicts[i].matrix)
                    fd.real(*fontDicts[i].matrix)
                        .real("0")
                        .real("0")
                        .real(*fontDicts[i].matrix)
                        .real("0")
                        .real("0")
                        .esc(7);
                fd.n32(privateSize[i]).n32(privateAt[i]).op(18);
                dicts.push_back(fd);
            }
            b.raw(cffIndex(dicts));
            fdSelectAt = b.size();
            // Glyph 0 uses font DICT 0, the others font DICT 1 (when there is one).
            b.bytes({3}).u16(2).u16(0).u8(0).u16(1).u8(fontDicts.size() > 1 ? 1 : 0).u16(int(charStrings.size()));
        }
        for (size_t i = 0; i < fontDicts.size(); ++i) {
            privateAt[i] = b.size();
            const QByteArray p = privateDict(fontDicts[i]);
            privateSize[i] = int(p.size());
            b.raw(p);
            if (!fontDicts[i].subrs.empty()) b.raw(cffIndex(fontDicts[i].subrs));
        }
        out = b;
    }
    return out;
}

TEST(CffFont, OutlinesSubroutinesAndMatrices)
{
    const QByteArray glyph0 = Program().ns({10, 20}).op(rmoveto).n(-107).op(callsubr).op(endchar);
    const QByteArray glyph1 = Program().ns({30, 40}).op(rmoveto).n(-107).op(callsubr).op(endchar);
    const QByteArray plainBytes = cffTable({glyph0, glyph1}, std::string("0.001"),
        {{std::nullopt, {Program().ns({5, 0}).op(rlineto).op(return_)}}}, false);
    const FontReader plainReader(plainBytes);
    const CffFont plain(plainReader, 0);
    EXPECT_EQ(plain.glyphCount(), 2);
    EXPECT_EQ(text(plain.outline(0).commands()), QStringLiteral("M10.0,20.0 L15.0,20.0 Z"));
    EXPECT_TRUE(plain.outline(2).isEmpty()); // the CharStrings count: empty, no error
    EXPECT_TRUE(plain.outline(-1).isEmpty());
    ASSERT_TRUE(plain.fontMatrix(0));
    EXPECT_EQ(*plain.fontMatrix(0), (FontMatrix{0.001, 0, 0, 0.001, 0, 0}));

    // CID-keyed: the selector picks each glyph's local subroutines and font matrix.
    const QByteArray cidBytes = cffTable({glyph0, glyph1}, std::string("0.001"),
        {{std::nullopt, {Program().ns({5, 0}).op(rlineto).op(return_)}},
            {std::string("2"), {Program().ns({0, 7}).op(rlineto).op(return_)}}},
        true);
    const FontReader cidReader(cidBytes);
    const CffFont cid(cidReader, 0);
    EXPECT_EQ(text(cid.outline(0).commands()), QStringLiteral("M10.0,20.0 L15.0,20.0 Z"));
    EXPECT_EQ(text(cid.outline(1).commands()), QStringLiteral("M30.0,40.0 L30.0,47.0 Z"));
    EXPECT_EQ(*cid.fontMatrix(0), (FontMatrix{0.001, 0, 0, 0.001, 0, 0})); // no FD matrix: the top one alone
    EXPECT_EQ(*cid.fontMatrix(1), (FontMatrix{0.002, 0, 0, 0.002, 0, 0})); // FD matrix, then the top one

    // Neither matrix: none; an FD matrix alone stands.
    const QByteArray noTop =
        cffTable({glyph0, glyph1}, std::nullopt, {{std::nullopt, {}}, {std::string("0.002"), {}}}, true);
    const FontReader noTopReader(noTop);
    const CffFont bare(noTopReader, 0);
    EXPECT_FALSE(bare.fontMatrix(0));
    EXPECT_EQ(*bare.fontMatrix(1), (FontMatrix{0.002, 0, 0, 0.002, 0, 0}));
    EXPECT_EQ(
        text(bare.outline(0).commands()), QStringLiteral("M10.0,20.0 Z")); // no local subroutines: the call is ignored

    const QByteArray noCharStrings = cffTable({glyph0}, std::nullopt, {}, false, false);
    EXPECT_EQ(formatError([&] { CffFont(FontReader(noCharStrings), 0); }), QStringLiteral("CFF has no CharStrings"));
    const QByteArray cff2Header = Bytes().bytes({2, 0, 5, 0, 0}).u32(0);
    EXPECT_EQ(formatError([&] { Cff2Font(FontReader(cff2Header), 0); }), QStringLiteral("CFF2 has no CharStrings"));
}

// ---- Type 2 charstrings ----

TEST(Type2Charstring, WidthIsTakenOncePerGlyph)
{
    const QByteArray move = Program().ns({50, 100, 200}).op(rmoveto);
    EXPECT_EQ(runCharstring(move).path, QStringLiteral("M100.0,200.0 Z"));
    EXPECT_EQ(runCharstring(move, {}, {}, true).path, QStringLiteral("M50.0,100.0 Z")); // CFF2 has no width
    EXPECT_EQ(runCharstring(Program().ns({50, 10}).op(hmoveto).ns({20, 30}).op(hmoveto)).path,
        QStringLiteral("M10.0,0.0 Z M30.0,0.0 Z"));
    EXPECT_EQ(runCharstring(Program().ns({50, 10}).op(vmoveto)).path, QStringLiteral("M0.0,10.0 Z"));
    // Two contours: each MoveTo closes the one before, finish closes the last.
    EXPECT_EQ(
        runCharstring(
            Program().ns({0, 0}).op(rmoveto).ns({100, 0}).op(rlineto).ns({0, 0}).op(rmoveto).ns({0, 100}).op(rlineto))
            .path,
        QStringLiteral("M0.0,0.0 L100.0,0.0 Z M100.0,0.0 L100.0,100.0 Z"));
    // Missing operands are format errors of the glyph, never reads past the stack.
    EXPECT_EQ(runCharstring(Program().n(5).op(rmoveto)).error, QStringLiteral("CFF rmoveto without its two operands"));
    EXPECT_EQ(runCharstring(Program().op(hmoveto)).error, QStringLiteral("CFF hmoveto without its operand"));
    EXPECT_EQ(runCharstring(Program().op(vmoveto)).error, QStringLiteral("CFF vmoveto without its operand"));
}

TEST(Type2Charstring, HintMasksSkipTheirBytes)
{
    // A mask byte read as an operand would push 61 and move the contour to (61, 10); two
    // skipped bytes would swallow the 10 and leave rmoveto one operand short.
    const auto withMask = [](int pairsBefore, int pairsInMask, std::initializer_list<int> mask) {
        Program p;
        for (int i = 0; i < 2 * pairsBefore; ++i) p.n(i + 1);
        p.op(hstemhm);
        for (int i = 0; i < 2 * pairsInMask; ++i) p.n(i + 1);
        p.op(hintmask).raw(mask).ns({10, 20}).op(rmoveto);
        return runCharstring(p);
    };
    const Outcome five = withMask(3, 2, {200});
    EXPECT_EQ(five.path, QStringLiteral("M10.0,20.0 Z")) << five.error.toStdString();
    const Outcome nine = withMask(5, 4, {200, 200});
    EXPECT_EQ(nine.path, QStringLiteral("M10.0,20.0 Z")) << nine.error.toStdString();
    const Outcome eight = withMask(4, 4, {200});
    EXPECT_EQ(eight.path, QStringLiteral("M10.0,20.0 Z")) << eight.error.toStdString();
}

TEST(Type2Charstring, Segments)
{
    const auto draw = [](const QByteArray &ops) {
        QString path = runCharstring(QByteArray(Program().ns({0, 0}).op(rmoveto)) + ops).path;
        if (!path.startsWith(QLatin1String("M0.0,0.0")) || !path.endsWith(QLatin1Char('Z')))
            return QStringLiteral("?") + path;
        return path.mid(8, path.size() - 9).trimmed();
    };
    const struct {
        QByteArray program;
        const char *want;
    } cases[] = {
        {Program().ns({10, 20, 30, 40}).op(hlineto), "L10.0,0.0 L10.0,20.0 L40.0,20.0 L40.0,60.0"},
        {Program().ns({10, 20, 30}).op(vlineto), "L0.0,10.0 L20.0,10.0 L20.0,40.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 9}).op(rrcurveto), "C1.0,2.0 4.0,6.0 9.0,12.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 7, 8}).op(24), "C1.0,2.0 4.0,6.0 9.0,12.0 L16.0,20.0"},
        {Program().ns({7, 8, 1, 2, 3, 4, 5, 6}).op(25), "L7.0,8.0 C8.0,10.0 11.0,14.0 16.0,20.0"},
        {Program().ns({9, 1, 2, 3, 4}).op(26), "C9.0,1.0 11.0,4.0 11.0,8.0"},
        {Program().ns({9, 1, 2, 3, 4}).op(27), "C1.0,9.0 3.0,12.0 7.0,12.0"},
        {Program().ns({1, 2, 3, 4, 5}).op(31), "C1.0,0.0 3.0,3.0 8.0,7.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 7, 8}).op(30), "C0.0,1.0 2.0,4.0 6.0,4.0 C11.0,4.0 17.0,11.0 17.0,19.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 7}).esc(hflex), "C1.0,0.0 3.0,3.0 7.0,3.0 C12.0,3.0 18.0,0.0 25.0,0.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50}).esc(flex),
            "C1.0,2.0 4.0,6.0 9.0,12.0 C16.0,20.0 25.0,30.0 36.0,42.0"},
        {Program().ns({1, 2, 3, 4, 5, 6, 7, 8, 9}).esc(hflex1),
            "C1.0,2.0 4.0,6.0 9.0,6.0 C15.0,6.0 22.0,14.0 31.0,0.0"},
        {Program().ns({1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 3}).esc(flex1),
            "C1.0,0.0 2.0,0.0 3.0,0.0 C4.0,0.0 5.0,1.0 8.0,0.0"},
        {Program().ns({0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 3}).esc(flex1),
            "C0.0,1.0 0.0,2.0 0.0,3.0 C0.0,4.0 1.0,5.0 0.0,8.0"},
        {Program().ns({1, 2, 3, 4, 5, 6}).esc(hflex), ""}, // too few: nothing, and the stack is cleared
    };
    for (const auto &c : cases) EXPECT_EQ(draw(c.program), QString::fromLatin1(c.want)) << c.want;
}

TEST(Type2Charstring, Subroutines)
{
    const QByteArray move = Program().ns({10, 20}).op(rmoveto).op(return_);
    // Bias 107 below 1240 items, 1131 from 1240 on.
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr), {move}).path, QStringLiteral("M10.0,20.0 Z"));
    std::vector<QByteArray> many(1240, QByteArray(1, char(return_)));
    many[0] = move;
    EXPECT_EQ(runCharstring(Program().n(-1131).op(callsubr), many).path, QStringLiteral("M10.0,20.0 Z"));
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr), many).path, QString()); // item 1024: returns only
    EXPECT_EQ(runCharstring(Program().n(-107).op(callgsubr), {}, {move}).path, QStringLiteral("M10.0,20.0 Z"));
    // Out of range and without a local INDEX: ignored.
    EXPECT_EQ(runCharstring(Program().n(-106).op(callsubr).ns({1, 2}).op(rmoveto), {move}).path,
        QStringLiteral("M1.0,2.0 Z"));
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr).ns({1, 2}).op(rmoveto)).path, QStringLiteral("M1.0,2.0 Z"));

    // callsubr on an empty stack ends its level; endchar in a subroutine ends the glyph.
    const QByteArray start = Program().ns({0, 0}).op(rmoveto).n(-107).op(callsubr).ns({1, 1}).op(rlineto);
    EXPECT_EQ(runCharstring(start, {Program().op(callsubr).ns({5, 5}).op(rlineto).op(return_)}).path,
        QStringLiteral("M0.0,0.0 L1.0,1.0 Z"));
    EXPECT_EQ(runCharstring(start, {Program().ns({9, 0}).op(rlineto).op(endchar)}).path,
        QStringLiteral("M0.0,0.0 L9.0,0.0 Z"));

    // A subroutine calling itself stops at the depth bound; a tree of calls that never nests
    // too deep stops at the token bound, and what was drawn so far is kept for inspection.
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr), {Program().n(-107).op(callsubr)}).error,
        QStringLiteral("CFF subroutines too deep"));
    std::vector<QByteArray> tree;
    for (int level = 0; level < 9; ++level) {
        Program p;
        for (int i = 0; i < 4; ++i) p.n(-107 + level + 1).op(callsubr);
        tree.push_back(p.op(return_));
    }
    tree.push_back(Program().ns({1, 0}).op(rlineto).op(return_));
    const Outcome runaway = runCharstring(Program().ns({0, 0}).op(rmoveto).n(-107).op(callsubr), tree);
    EXPECT_EQ(runaway.error, QStringLiteral("CFF charstring too long"));
    // Nine levels of nesting are allowed below the glyph; a tenth more fails.
    std::vector<QByteArray> chain;
    for (int level = 0; level < 10; ++level) chain.push_back(Program().n(-107 + level + 1).op(callsubr).op(return_));
    chain.push_back(Program().ns({3, 4}).op(rmoveto).op(return_));
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr), chain).error, QStringLiteral("CFF subroutines too deep"));
    chain.erase(chain.begin());
    for (int level = 0; level < 9; ++level)
        chain[size_t(level)] = Program().n(-107 + level + 1).op(callsubr).op(return_);
    EXPECT_EQ(runCharstring(Program().n(-107).op(callsubr), chain).path, QStringLiteral("M3.0,4.0 Z"));
}

TEST(Type2Charstring, Arithmetic)
{
    const struct {
        QByteArray program;
        std::vector<double> stack;
    } cases[] = {
        {Program().esc(random_), {0.5}},
        {Program().n(4).esc(sqrt_), {2}},
        {Program().n(-4).esc(sqrt_), {0}},
        {Program().ns({1, 0}).esc(div_), {0}},
        {Program().ns({3, 4}).esc(div_), {0.75}},
        {Program().esc(dup), {0, 0}},
        {Program().raw({255, 0, 1, 128, 0}), {1.5}},
        {Program().raw({28, 0x80, 0x00}), {-32768}},
        {Program().ns({1, 2, 3, 3, 1}).esc(roll), {3, 1, 2}},
        {Program().ns({1, 2, 3, 3, -1}).esc(roll), {2, 3, 1}},
        {Program().ns({1, 2, 3, 4, 1}).esc(roll), {1, 2, 3}}, // n beyond the stack: nothing
        {Program().ns({1, 2, 3, 1}).esc(index_), {1, 2, 3, 2}},
        {Program().ns({1, 2, 3, -5}).esc(index_), {1, 2, 3, 3}},
        {Program().ns({1, 2, 3, 9}).esc(index_), {1, 2, 3, 0}},
        {Program().ns({1, 2}).esc(exch), {2, 1}},
        {Program().ns({7, 3}).esc(put).n(3).esc(get).n(40).esc(get), {7, 0}},
        {Program().ns({2, 0}).esc(and_), {0}},
        {Program().ns({6, 7}).esc(mul).esc(drop).esc(drop), {}},
        {Program().ns({1, 2, 3, 4}).esc(22), {1}}, // 3 <= 4: r1
        {Program().ns({1, 2, 5, 4}).esc(22), {2}},
    };
    for (const auto &c : cases) {
        const Outcome o = runCharstring(c.program);
        EXPECT_EQ(o.stack, c.stack) << c.program.toHex().toStdString();
        EXPECT_EQ(o.error, QString());
    }
    // NaN and infinities from arithmetic never become an index, a count or a subroutine.
    Program nan;
    nan.n(30000);
    for (int i = 0; i < 8; ++i) nan.esc(dup).esc(mul);
    nan.esc(dup).ns({0}).esc(exch).esc(11).esc(dup).esc(11); // inf - inf
    const QByteArray nanBytes = nan;
    for (const QByteArray &tail : {QByteArray(Program().op(callsubr)), QByteArray(Program().esc(index_)),
             QByteArray(Program().n(1).esc(exch).esc(roll)), QByteArray(Program().n(5).esc(exch).esc(put)),
             QByteArray(Program().esc(get)), QByteArray(Program().op(vsindex))}) {
        const Outcome o = runCharstring(nanBytes + tail, {QByteArray(Program().ns({1, 1}).op(rmoveto))}, {}, true);
        EXPECT_EQ(o.error, QString()) << tail.toHex().toStdString();
        EXPECT_EQ(o.path, QString()) << tail.toHex().toStdString();
    }
}

TEST(Type2Charstring, Cff2Blend)
{
    const QByteArray storeBytes = itemVariationStore({{{{0, 16384, 16384}}}}, {{{0}, {{0}}}});
    const ItemVariationStore store(FontReader(storeBytes), 0, {0.5});
    ASSERT_EQ(store.regionCount(0), 1);
    EXPECT_EQ(runCharstring(Program().ns({10, 20, 4, 6, 2}).op(blend), {}, {}, true, &store).stack,
        (std::vector<double>{12, 23}));
    // The blended values feed the next operator.
    EXPECT_EQ(runCharstring(Program().ns({10, 20, 4, 6, 2}).op(blend).op(rmoveto), {}, {}, true, &store).path,
        QStringLiteral("M12.0,23.0 Z"));
    // Too few operands clear the stack; without a store the deltas are dropped unused.
    EXPECT_EQ(runCharstring(Program().ns({10, 20, 4, 3}).op(blend), {}, {}, true, &store).stack, std::vector<double>{});
    EXPECT_EQ(runCharstring(Program().ns({10, 20, 2}).op(blend), {}, {}, true).stack, (std::vector<double>{10, 20}));
    // Outside CFF2, 16 is no operator and only clears.
    EXPECT_EQ(
        runCharstring(Program().ns({10, 20, 4, 6, 2}).op(blend), {}, {}, false, &store).stack, std::vector<double>{});
}

} // namespace
} // namespace tesk::latex::test
