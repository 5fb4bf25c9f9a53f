// Text groups cut into words at their line-break opportunities (hyphenated in justified
// paragraphs), each word tied to the exact source characters that wrote it, and paragraphs
// broken into lines of a width.
#include "tesk_latex/layout/engine_p.h"
#include "tesk_latex/layout/hyphenation.h"
#include "tesk_latex/layout/line_breaks.h"

namespace tesk::latex::layout_detail {

namespace {

bool isAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
bool isWordChar(QChar c) { return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'); }
bool isWhite(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

} // namespace

std::optional<std::vector<int>> alignText(QStringView text, QStringView source)
{
    const int n = int(text.size()), m = int(source.size());
    std::vector<int> map(std::size_t(n) + 1, 0);
    if (n == m && text == source) {
        for (int i = 0; i <= n; ++i) map[std::size_t(i)] = i;
        return map;
    }
    int s = 0, t = 0;
    while (t < n) {
        if (s >= m) return std::nullopt;
        const QChar c = source[s];
        // A character or a command made text[t]: later characters that no source character
        // matches and that are not plain word characters come from the same place.
        auto extend = [&](int from) {
            ++t;
            while (t < n && (s >= m || text[t] != source[s]) && !isWhite(text[t]) && !isWordChar(text[t])) map[std::size_t(t++)] = from;
        };
        if (c == text[t]) {
            map[std::size_t(t)] = s;
            ++s, ++t;
        } else if (c == QLatin1Char('\\')) {
            int p = s + 1;
            if (p < m && isAsciiLetter(source[p])) {
                while (p < m && isAsciiLetter(source[p])) ++p;
                while (p < m && source[p] == QLatin1Char(' ')) ++p;
            } else if (p < m) {
                ++p;
            }
            int next = p;
            const qsizetype close = p < m && source[p] == QLatin1Char('{') ? source.indexOf(QLatin1Char('}'), p) : -1;
            if (close >= 0 && close - p >= 1 && close - p <= 4) next = int(close) + 1;
            else if (p < m && source[p] != text[t] && isAsciiLetter(source[p])) next = p + 1; // an accent's one-letter argument
            map[std::size_t(t)] = s;
            const int from = s;
            s = next;
            extend(from);
        } else if (c == QLatin1Char('-') || c == QLatin1Char('`') || c == QLatin1Char('\'')) {
            const int from = s;
            while (s < m && source[s] == c) ++s; // ligatures: dashes and curly quotes
            map[std::size_t(t)] = from;
            extend(from);
        } else if (c == QLatin1Char('~')) {
            map[std::size_t(t)] = s;
            const int from = s++;
            extend(from);
        } else if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(' ')) {
            ++s;
        } else {
            return std::nullopt;
        }
    }
    map[std::size_t(n)] = m;
    return map;
}

void Engine::textWords(const TextGroupNode &group, const LayoutContext &ctx, Pieces &out)
{
    if (!group.body) return;
    const LayoutContext tctx = ctx.textModeHere();
    const TextFont &font = tctx.textFont;
    const double spaceWidth = shaper_ ? shaper_->shape(QStringLiteral(" "), font).width : 0;
    const double s = tctx.scale();
    const QString &source = result_->source().text();
    for (const NodePtr &child : group.body->nodes) {
        if (!child) continue;
        const auto *tn = nodeAs<TextNode>(child);
        if (!tn) {
            Piece p;
            p.box = textNode(child.get(), tctx);
            p.context = ctx;
            out.push_back(std::move(p));
            continue;
        }
        const QString &text = tn->text;
        std::optional<int> run;
        if (isRtlText(text)) run = ++rtlRunCounter_;
        const std::vector<LineBreakOpportunity> opportunities = lineBreaks(text);
        std::vector<int> cuts;
        cuts.reserve(opportunities.size() + 2);
        cuts.push_back(0);
        for (const LineBreakOpportunity &o : opportunities) cuts.push_back(o.position);
        cuts.push_back(int(text.size()));
        // A word and a glue for each cut; grown geometrically so that many short text
        // nodes in one group still cost their length.
        const size_t wanted = out.size() + 2 * cuts.size();
        if (out.capacity() < wanted) out.reserve(std::max(wanted, 2 * out.capacity()));
        const SourceSpan span = tn->span;
        const QStringView src = span.end <= source.size() && span.start <= span.end ? QStringView(source).mid(span.start, span.end - span.start) : QStringView();
        const auto map = alignText(text, src);
        const ItemInfo whole = info(tn);
        auto partInfo = [&](int a, int b) { return map ? whole.withSpan({span.start + (*map)[std::size_t(a)], span.start + (*map)[std::size_t(b)]}) : whole; };
        std::vector<int> fragments; // of the word at hand, kept for its capacity
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const int c = cuts[k], c2 = cuts[k + 1];
            int wordEnd = c2;
            while (wordEnd > c && isWhite(text[wordEnd - 1])) --wordEnd;
            const QString word = text.mid(c, wordEnd - c);
            if (!word.isEmpty()) {
                fragments.assign(1, 0);
                if (hyphenate_ && !run) {
                    int a = 0;
                    while (a < word.size() && !isAsciiLetter(word[a])) ++a;
                    int b = a;
                    while (b < word.size() && isAsciiLetter(word[b])) ++b;
                    if (b > a)
                        for (int point : hyphenationPoints(QStringView(word).mid(a, b - a))) fragments.push_back(a + point);
                }
                fragments.push_back(int(word.size()));
                for (std::size_t f = 0; f + 1 < fragments.size(); ++f) {
                    const int fa = fragments[f], fb = fragments[f + 1];
                    const ItemInfo fi = partInfo(c + fa, c + fb);
                    if (f > 0) {
                        Piece br;
                        br.kind = Piece::mark;
                        br.penalty = 300;
                        br.breakBox = shapeText(QStringLiteral("-"), font, tctx, fi);
                        out.push_back(std::move(br));
                    }
                    Piece p;
                    p.box = shapeText(word.mid(fa, fb - fa), font, tctx, fi);
                    p.context = ctx;
                    p.rtlRun = run;
                    out.push_back(std::move(p));
                }
            }
            if (wordEnd < c2) {
                Piece g;
                g.kind = Piece::glue;
                g.penalty = 100;
                g.rtlRun = run;
                g.box = Box::space(spaceWidth * s * (c2 - wordEnd));
                out.push_back(std::move(g));
            } else if (k + 2 < cuts.size()) {
                Piece g;
                g.kind = Piece::glue;
                g.penalty = 50;
                g.rtlRun = run;
                out.push_back(std::move(g));
            }
        }
    }
}

Box Engine::paragraph(const NodePtr &node, const LayoutContext &ctx, QChar vpos, QChar align, double width)
{
    NodeList nodes;
    if (const auto *r = nodeAs<RowNode>(node)) nodes = r->nodes;
    else if (node) nodes = {node};
    Pieces ps;
    {
        struct Restore {
            Engine &e;
            bool breaking, hyphenate;
            int depth;
            ~Restore() { e.breaking_ = breaking, e.hyphenate_ = hyphenate, e.depth_ = depth; }
        } restore{*this, breaking_, hyphenate_, depth_};
        breaking_ = true;
        depth_ = 0;
        if (align == QLatin1Char('j')) hyphenate_ = true;
        rowPieces(nodes, ctx, ps);
    }
    std::vector<Chunk> cs = chunks(ps, LineBreaking::display);
    Pieces().swap(ps); // used up: let a long paragraph's pieces go before its lines are made
    const std::vector<Box> lines = breakLines(cs, ctx, width, align == QLatin1Char('j'));
    std::vector<Chunk>().swap(cs);
    if (lines.empty()) return Box(width, 0, 0, BoxItems());
    // Baselines from the first line down.
    std::vector<double> y(lines.size(), 0);
    for (std::size_t i = 1; i < lines.size(); ++i)
        y[i] = y[i - 1] + std::max(1.2 * ctx.scale(), lines[i - 1].depth + lines[i].height + 0.1);
    double shift = 0; // added to every baseline
    if (vpos == QLatin1Char('b')) {
        shift = -y.back();
    } else if (vpos == QLatin1Char('m')) {
        const double top = y.front() - lines.front().height, bottom = y.back() + lines.back().depth;
        shift = -ctx.c(QStringLiteral("axisHeight")) - (top + bottom) / 2;
    }
    std::vector<Box::Placed> placed;
    placed.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double room = width - lines[i].width;
        const double dx = align == QLatin1Char('c') ? room / 2 : align == QLatin1Char('r') ? room : 0;
        placed.push_back({lines[i], y[i] + shift, dx});
    }
    return Box::vbox(placed, width);
}

} // namespace tesk::latex::layout_detail
