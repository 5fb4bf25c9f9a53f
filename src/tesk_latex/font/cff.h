#pragma once
// The compact font format outline tables ("CFF " and "CFF2"): INDEX and DICT structures,
// charstrings with their subroutines, font DICTs and their selector, the font matrix,
// the CFF2 variation store; and the Type 2 charstring interpreter that draws a glyph.
#include "tesk_latex/font/path.h"
#include "tesk_latex/font/reader.h"
#include "tesk_latex/font/variations.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tesk::latex {

using FontMatrix = std::array<double, 6>;
using CffDict = std::unordered_map<int, std::vector<double>>;

// One INDEX: its items are byte ranges of the font file.
class CffIndex {
public:
    CffIndex(const FontReader &reader, FontOffset position, bool cff2 = false);

    std::int64_t count() const { return count_; }
    // The position of the first byte after the INDEX.
    FontOffset end() const { return end_; }
    // Start and end positions of item i; fails outside 0..count - 1.
    std::pair<FontOffset, FontOffset> item(std::int64_t i) const;

private:
    FontReader reader_;
    std::int64_t count_ = 0;
    int offSize_ = 0;
    FontOffset offsets_ = 0;
    FontOffset dataBase_ = 0;
    FontOffset end_ = 0;
};

// Reads a DICT from start to end. With `regionCount` (a CFF2 private DICT) byte 23 is the
// blend operator, which keeps the default values.
CffDict parseCffDict(
    const FontReader &reader, FontOffset start, FontOffset end, const std::function<int(int)> &regionCount = {});
// A real number operand at `position` (the byte after 30); the number and the next position.
std::pair<double, FontOffset> parseCffReal(const FontReader &reader, FontOffset position);

// The outline in font units: every point mapped through matrix x unitsPerEm; the same path
// when the matrix is absent or the usual 1/unitsPerEm.
GlyphPath applyFontMatrix(GlyphPath path, const std::optional<FontMatrix> &matrix, int unitsPerEm);

// The Type 2 interpreter of one glyph.
class Type2Charstring {
public:
    Type2Charstring(const FontReader &reader, const CffIndex *globalSubrs, const CffIndex *localSubrs,
        bool cff2 = false, const ItemVariationStore *variations = nullptr, int vsindex = 0)
        : reader_(reader), global_(globalSubrs), local_(localSubrs), cff2_(cff2), variations_(variations),
          vsindex_(vsindex), widthSeen_(cff2)
    { }

    void run(FontOffset start, FontOffset end, int depth);
    void finish();
    const std::vector<PathCommand> &commands() const { return out_; }
    std::vector<PathCommand> takeCommands() { return std::move(out_); }
    const std::vector<double> &stack() const { return stack_; }

private:
    void moveTo(double x, double y);
    void lineTo(double x, double y) { out_.push_back(LineTo{x_ = x, y_ = y}); }
    void curveTo(double x1, double y1, double x2, double y2, double x, double y);
    void takeWidth(bool odd);
    // The steps of the loop, one per operator or pair of mirrored operators.
    void stems();
    void rmoveto();
    void axisMove(bool horizontal);
    void rlineto();
    void alternatingLines(bool horizontal);
    void relativeCurve(size_t i);
    void rrcurveto();
    void rcurveline();
    void rlinecurve();
    void flatCurves(bool vertical);
    void alternatingCurves(bool horizontal);
    void endChar();
    void vsindex();
    void escape(int op);
    void blend();
    double pop();
    void push(double v) { stack_.push_back(v); }
    bool call(const CffIndex *index, int depth);

    FontReader reader_;
    const CffIndex *global_;
    const CffIndex *local_;
    bool cff2_;
    const ItemVariationStore *variations_;
    int vsindex_;
    std::vector<PathCommand> out_;
    std::vector<double> stack_;
    std::array<double, 32> transient_{};
    double x_ = 0, y_ = 0;
    std::int64_t stemHints_ = 0;
    bool contourOpen_ = false;
    bool widthSeen_;
    bool ended_ = false;
    std::int64_t tokens_ = 0;
};

class CffFont {
public:
    CffFont(const FontReader &reader, FontOffset table);

    // The outline before the font matrix; an empty path for ids outside the CharStrings.
    GlyphPath outline(int glyph) const;
    std::optional<FontMatrix> fontMatrix(int glyph) const;
    std::int64_t glyphCount() const { return charStrings_->count(); }

private:
    FontReader reader_;
    FontOffset table_;
    std::unique_ptr<CffIndex> globalSubrs_;
    std::unique_ptr<CffIndex> charStrings_;
    std::vector<std::unique_ptr<CffIndex>> localSubrs_;
    std::optional<std::vector<int>> selector_;
    std::optional<FontMatrix> topMatrix_;
    std::vector<std::optional<FontMatrix>> fdMatrices_;
};

class Cff2Font {
public:
    Cff2Font(const FontReader &reader, FontOffset table);

    // The outline at the store's instance; the default store (default outlines) without one.
    GlyphPath outline(int glyph, const ItemVariationStore *store = nullptr) const;
    // A store over the table's variation store at the coordinates, or none.
    std::unique_ptr<ItemVariationStore> variationStore(const std::vector<double> &coordinates) const;
    const std::optional<FontMatrix> &fontMatrix() const { return topMatrix_; }
    std::int64_t glyphCount() const { return charStrings_->count(); }

private:
    struct FontDict {
        std::unique_ptr<CffIndex> subrs;
        int vsindex = 0;
    };
    FontReader reader_;
    FontOffset table_;
    std::unique_ptr<CffIndex> globalSubrs_;
    std::unique_ptr<CffIndex> charStrings_;
    std::optional<FontOffset> storeOffset_;
    std::unique_ptr<ItemVariationStore> defaultStore_;
    std::vector<FontDict> fontDicts_;
    std::optional<std::vector<int>> selector_;
    std::optional<FontMatrix> topMatrix_;
};

namespace font_detail {
// Glyph-to-font-DICT numbers of an FDSelect, one per glyph.
std::vector<int> parseFdSelect(const FontReader &reader, FontOffset position, std::int64_t glyphCount, bool cff2);
FontMatrix multiplyFontMatrix(const FontMatrix &f, const FontMatrix &t);
} // namespace font_detail

} // namespace tesk::latex
