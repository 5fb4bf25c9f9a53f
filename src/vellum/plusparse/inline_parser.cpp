#include "vellum/plusparse/inline_parser.h"

#include "vellum/plusparse/source_twin.h"

#include "vellum/plusparse/autolink_scan.h"
#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/entities.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/line_views.h"
#include "vellum/plusparse/node_alloc.h"
#include "vellum/plusparse/scanner.h"

#include <QHash>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif
#include <limits>
#include <memory>
#include <vector>
#include <unordered_map>

namespace vellum {

// Nodes shared by their bytes: open addressing over a power of two of places, at most three
// quarters of them taken, each the node, where its bytes lie and the low half of their hash.
// The bytes are the node's own (a text's, a link's text's), which live as long as it does.
class SharedByBytes {
public:
    static std::size_t hashOf(const char *p, qsizetype n)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(n);
        qsizetype k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + k, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        for (; k < n; ++k) h = (h ^ uchar(p[k])) * 0x100000001B3ull;
        return std::size_t(h ^ (h >> 29));
    }
    const MdNodePtr *find(const char *p, qsizetype n, std::size_t h) const
    {
        if (m_places.empty()) return nullptr;
        const std::size_t mask = m_places.size() - 1;
        for (std::size_t k = h & mask;; k = (k + 1) & mask) {
            const Place &e = m_places[k];
            if (!e.key) return nullptr;
            if (e.hash == quint32(h) && e.size == quint32(n) && std::memcmp(e.key, p, size_t(n)) == 0) return &e.node;
        }
    }
    // `key`: the node's own bytes.
    void insert(std::size_t h, Utf8View key, MdNodePtr node)
    {
        if (key.size() > qsizetype(std::numeric_limits<quint32>::max())) return;
        if (4 * (m_used + 1) > 3 * m_places.size()) {
            std::vector<Place> old(std::max<size_t>(64, 2 * m_places.size()));
            old.swap(m_places);
            for (Place &e : old)
                if (e.key) place(std::move(e));
        }
        place(Place{key.data(), quint32(key.size()), quint32(h), std::move(node)});
        ++m_used;
    }

private:
    struct Place {
        const char *key = nullptr;
        quint32 size = 0, hash = 0;
        MdNodePtr node;
    };
    void place(Place e)
    {
        const std::size_t mask = m_places.size() - 1;
        std::size_t k = e.hash & mask;
        while (m_places[k].key) k = (k + 1) & mask;
        m_places[k] = std::move(e);
    }

    std::vector<Place> m_places;
    std::size_t m_used = 0;
};

// Texts of at most seven bytes shared by their bytes and length packed in a word: open
// addressing over a power of two of places, at most three quarters of them taken.
class SharedShortTexts {
public:
    static constexpr qsizetype kMost = 7;
    static std::uint64_t keyOf(const char *p, qsizetype n)
    {
        std::uint64_t k = std::uint64_t(n) << 56;
        for (qsizetype i = 0; i < n; ++i) k |= std::uint64_t(uchar(p[i])) << (8 * i);
        return k;
    }
    const MdNodePtr *find(std::uint64_t key) const
    {
        if (m_places.empty()) return nullptr;
        const std::size_t mask = m_places.size() - 1;
        for (std::size_t k = spot(key) & mask;; k = (k + 1) & mask) {
            const Place &e = m_places[k];
            if (!e.node) return nullptr;
            if (e.key == key) return &e.node;
        }
    }
    void insert(std::uint64_t key, MdNodePtr node)
    {
        if (4 * (m_used + 1) > 3 * m_places.size()) {
            std::vector<Place> old(std::max<size_t>(64, 2 * m_places.size()));
            old.swap(m_places);
            for (Place &e : old)
                if (e.node) place(std::move(e));
        }
        place(Place{key, std::move(node)});
        ++m_used;
    }

private:
    struct Place {
        std::uint64_t key = 0;
        MdNodePtr node;
    };
    static std::size_t spot(std::uint64_t key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32); }
    void place(Place e)
    {
        const std::size_t mask = m_places.size() - 1;
        std::size_t k = spot(e.key) & mask;
        while (m_places[k].node) k = (k + 1) & mask;
        m_places[k] = std::move(e);
    }

    std::vector<Place> m_places;
    std::size_t m_used = 0;
};

// The nodes shared on this thread: the autolinks by their text, and the short texts.
struct SharedInlines::Table {
    SharedByBytes links;
    SharedShortTexts texts;
};

namespace {

SharedInlines::Table *&currentShared()
{
    thread_local SharedInlines::Table *t = nullptr;
    return t;
}

// The text node of the bytes [p, p + n), which `make` makes unless a node of a short text of
// the same bytes is shared already: the few characters a text repeats between its links.
template <class Make> [[gnu::always_inline]] inline MdNodePtr textNode(const char *p, qsizetype n, Make make)
{
    SharedInlines::Table *shared = n <= SharedShortTexts::kMost ? currentShared() : nullptr;
    if (!shared) return make();
    const std::uint64_t key = SharedShortTexts::keyOf(p, n);
    if (const MdNodePtr *found = shared->texts.find(key)) return *found;
    MdNodePtr node = make();
    shared->texts.insert(key, node);
    return node;
}

// Whether a label is shorter than the 1000 characters a reference label may have, counted as a
// QString counts them (UTF-16 units), not in bytes. It stops once the answer is known, within
// 3000 bytes, so a bracket far from its opener costs no more than a near one.
bool shorterThan1000(Utf8View label)
{
    if (label.size() < 1000) return true;
    qsizetype units = 0;
    for (const Utf8Unit u : label)
        if ((units += utf16UnitsOf(u.b)) >= 1000) return false;
    return true;
}

struct TriggerTable {
    bool t[128] = {};
    TriggerTable()
    {
        for (char c : {'!', '&', '*', '_', '<', '[', ']', '~', '`', '\\', '\n'}) t[int(c)] = true;
    }
};
const TriggerTable kTriggers;

inline bool isTrigger(Utf8Unit ch) { return ch.b < 128 && kTriggers.t[ch.b]; }

bool intrawordUnderscore(Utf8View t, qsizetype i)
{
    return t[i] == u'_' && i > 0 && i + 1 < t.size() && isAsciiAlnum(t[i - 1].unicode()) &&
           isAsciiAlnum(t[i + 1].unicode());
}

// A line feed that only ends a line of plain text: no space before it (no hard break) and no
// space or tab after it (no indent to pass over). It reads as any other character of a text
// run, so a paragraph of plain lines is one run, read without a stop at every line.
inline bool plainLineFeed(Utf8View t, qsizetype i)
{
    const char *p = t.data();
    return p[i] == '\n' && (i == 0 || p[i - 1] != ' ') && (i + 1 >= t.size() || (p[i + 1] != ' ' && p[i + 1] != '\t'));
}

// Whether the trigger character at i reads as plain text here.
inline bool passesAsText(Utf8View t, qsizetype i) { return intrawordUnderscore(t, i) || plainLineFeed(t, i); }

#if defined(__x86_64__)
// The triggers among the 32 bytes at p, a bit a byte: each byte's class is read from two
// tables by its two halves, a trigger's bit being set in the row of its high half and in the
// column of its low one.
__attribute__((target("avx2"))) inline unsigned wideTriggersIn(const char *p)
{
    // Rows (high halves): 0 for LF, 2 for "!&*", 3 for "<", 5 for "[\\]_", 6 for "`", 7 for "~".
    const __m256i rows = _mm256_setr_epi8(
        1, 0, 2, 4, 0, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 4, 0, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0);
    // Columns (low halves): "`" 0, "!" 1, "&" 6, LF and "*" A, "[" B, "<" and "\\" C, "]" D, "~" E, "_" F.
    const __m256i columns = _mm256_setr_epi8(
        16, 2, 0, 0, 0, 0, 2, 0, 0, 0, 3, 8, 12, 8, 32, 8, 16, 2, 0, 0, 0, 0, 2, 0, 0, 0, 3, 8, 12, 8, 32, 8);
    const __m256i halves = _mm256_set1_epi8(0x0F);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i lo = _mm256_shuffle_epi8(columns, _mm256_and_si256(v, halves));
    const __m256i hi = _mm256_shuffle_epi8(rows, _mm256_and_si256(_mm256_srli_epi16(v, 4), halves));
    return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), _mm256_setzero_si256())));
}

// nextTrigger 32 bytes a step, where the processor has the instructions for it.
__attribute__((target("avx2"))) qsizetype nextTriggerWide(Utf8View t, qsizetype i)
{
    const char *p = t.data();
    const qsizetype n = t.size();
    while (i + 32 <= n) {
        for (unsigned mask = wideTriggersIn(p + i); mask; mask &= mask - 1) {
            const qsizetype k = i + __builtin_ctz(mask);
            if (!passesAsText(t, k)) return k;
        }
        i += 32;
    }
    if (i >= n) return i;
    // The last bytes as one more step, as in nextTriggerNarrow.
    qsizetype base = n - 32;
    unsigned mask;
    if (base >= 0) {
        mask = wideTriggersIn(p + base);
    } else {
        char tail[32] = {};
        std::memcpy(tail, p, size_t(n));
        base = 0;
        mask = wideTriggersIn(tail);
    }
    mask &= ~0u << (i - base);
    for (; mask; mask &= mask - 1) {
        const qsizetype k = base + __builtin_ctz(mask);
        if (!passesAsText(t, k)) return k;
    }
    return n;
}

#endif

// nextTrigger sixteen bytes a step.
qsizetype nextTriggerNarrow(Utf8View t, qsizetype i)
{
#if defined(__SSE2__)
    // Sixteen bytes a step (no byte of a longer sequence is a trigger).
    const char *p = t.data();
    const qsizetype n = t.size();
    const __m128i lf = _mm_set1_epi8('\n'), bang = _mm_set1_epi8('!'), amp = _mm_set1_epi8('&'),
                  star = _mm_set1_epi8('*'), lt = _mm_set1_epi8('<'), tilde = _mm_set1_epi8('~'),
                  under = _mm_set1_epi8('_'), tick = _mm_set1_epi8('`'), open = _mm_set1_epi8('['),
                  two = _mm_set1_epi8(2), zero = _mm_setzero_si128();
    auto triggersIn = [&](const char *at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // "[", "\\" and "]" are one range.
        const __m128i brackets = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, open), two), zero);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, bang)),
            _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, star)));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, tilde)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, under), _mm_cmpeq_epi8(v, tick))));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(hit, brackets)));
    };
    while (i + 16 <= n) {
        for (unsigned mask = triggersIn(p + i); mask; mask &= mask - 1) {
            const qsizetype k = i + __builtin_ctz(mask);
            if (!passesAsText(t, k)) return k;
        }
        i += 16;
    }
    if (i >= n) return i;
    // The last few bytes as one more step: the sixteen that end the text when it has as many
    // (the bytes before i masked off), else a copy of them among NULs, which trigger nothing.
    qsizetype base = n - 16;
    unsigned mask;
    if (base >= 0) {
        mask = triggersIn(p + base);
    } else {
        char tail[16] = {};
        std::memcpy(tail, p, size_t(n));
        base = 0;
        mask = triggersIn(tail);
    }
    mask &= ~0u << (i - base);
    for (; mask; mask &= mask - 1) {
        const qsizetype k = base + __builtin_ctz(mask);
        if (!passesAsText(t, k)) return k;
    }
    return n;
#else
    while (i < t.size() && (!isTrigger(t[i]) || passesAsText(t, i))) ++i;
    return i;
#endif
}

// The first place at or after i where a character the inline parser reads stands.
[[gnu::always_inline]] inline qsizetype nextTrigger(Utf8View t, qsizetype i)
{
#if defined(__x86_64__)
    if (g_wideScans) return nextTriggerWide(t, i);
#endif
    return nextTriggerNarrow(t, i);
}

// Literal text as it is gathered: a stretch of the source while it stays one stretch, a
// string of its own once something else joins it (an entity, an escape, a cut).
struct TextRun {
    qsizetype s = -1, e = -1;
    bool owned = false;
    QByteArray str;

    bool empty() const { return owned ? str.isEmpty() : s >= e; }
    qsizetype size() const { return owned ? str.size() : (s >= e ? 0 : e - s); }
    void clear()
    {
        s = e = -1;
        owned = false;
        str.clear();
    }
    void own(Utf8View src)
    {
        if (owned) return;
        owned = true;
        str = s < e ? src.mid(s, e - s).toByteArray() : QByteArray();
        s = e = -1;
    }
    [[gnu::always_inline]] void addSource(Utf8View src, qsizetype a, qsizetype b)
    {
        if (a >= b) return;
        if (!owned) {
            if (s >= e) {
                s = a;
                e = b;
                return;
            }
            if (e == a) {
                e = b;
                return;
            }
            own(src);
        }
        str.append(src.data() + a, b - a);
    }
    void addOther(Utf8View src, Utf8View x)
    {
        if (x.isEmpty()) return;
        own(src);
        str.append(x.data(), x.size());
    }
    void addOther(Utf8View src, const QString &x) { addOther(src, Utf8View(encodeText(x))); }
    void add(Utf8View src, const TextRun &o)
    {
        if (o.empty()) return;
        if (o.owned) addOther(src, Utf8View(o.str));
        else addSource(src, o.s, o.e);
    }
    void chop(qsizetype n)
    {
        if (owned) str.chop(n);
        else if (s < e) e -= std::min(n, e - s);
    }
    void cutFront(qsizetype n)
    {
        if (owned) str.remove(0, n);
        else if (s < e) s += std::min(n, e - s);
    }
    // src: the buffer the source view starts at offset `off` of.
    QByteArray take(const QByteArray &src, qsizetype off)
    {
        QByteArray out = owned ? std::move(str) : sharedSlice(src, off + s, e - s);
        // A string grown by appending keeps room it will never use: the tree holds it.
        if (owned && out.capacity() > out.size() + 8) out.squeeze();
        clear();
        return out;
    }
};

struct Item {
    Item *prev = nullptr;
    Item *next = nullptr;
    bool isNode = false;
    int depth = 0;
    TextRun text;
    MdNodePtr node;
};

struct Delim {
    Item *item;
    char16_t ch;
    int remaining;
    int length;
    bool canOpen, canClose;
    Delim *prev = nullptr;
    Delim *next = nullptr;
    long seq = 0;
    bool inList = true;
};

struct Bracket {
    Item *item;
    bool image;
    qsizetype labelStart;
    Bracket *prev;
    long bottomSeq;
    bool active = true;
    bool bracketAfter = false;
    long seq = 0;
};

// Per-thread storage for the items, delimiters and brackets of the parses running on a thread,
// handed out in order and taken back when a parse ends, so parsing allocates nothing here once
// the first paragraphs are done. A nested parse (the content of an inline HTML element) takes
// from the top and gives back before its parent does.
template <class T> class Stack {
public:
    T *make()
    {
        const size_t c = m_top / kChunk;
        if (c == m_chunks.size()) m_chunks.push_back(std::make_unique<T[]>(kChunk));
        return &m_chunks[c][m_top++ % kChunk];
    }
    size_t mark() const { return m_top; }
    template <class Reset> void release(size_t mark, Reset reset)
    {
        for (size_t k = mark; k < m_top; ++k) reset(m_chunks[k / kChunk][k % kChunk]);
        m_top = mark;
    }

private:
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_top = 0;
};

class BareUrls {
public:
    explicit BareUrls(Utf8View t) : m_t(t) { }
    // Out of line: inlined into the parse's loop through its one caller, it costs the loop more
    // than the call.
    [[gnu::noinline]] bool contains(qsizetype index)
    {
        const qsizetype end = std::min(index, m_t.size());
        qsizetype i = std::max(m_scanned, m_resume);
#if defined(__SSE2__)
        // Sixteen bytes a step: only a space (every one is at most U+0020 or leads with C2,
        // E1, E2 or E3) or a "/" changes what is known, and words between them are skipped
        // whole.
        const char *p = m_t.data();
        const __m128i low = _mm_set1_epi8(0x20), c2 = _mm_set1_epi8(char(0xC2)), e1 = _mm_set1_epi8(char(0xE1)),
                      two = _mm_set1_epi8(2), slash = _mm_set1_epi8('/'), zero = _mm_setzero_si128();
        while (i + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(v, low), zero), _mm_cmpeq_epi8(v, c2)),
                _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, e1), two), zero), _mm_cmpeq_epi8(v, slash)));
            qsizetype next = i + 16;
            for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
                const qsizetype k = i + __builtin_ctz(mask);
                const qsizetype after = see(k);
                if (after > next) next = after;
            }
            i = next;
        }
#endif
        while (i < end) i = see(i);
        m_resume = i;
        if (index > m_scanned) m_scanned = index;
        if (m_inUrl) return true;
        return index - m_wordStart >= 4 &&
               m_t.mid(m_wordStart, 4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0;
    }

    // Whether the "_" at index lies in an address that the view links (the autolink scan
    // finds it in the word's text): an underscore there is the address's own and opens no
    // emphasis. In a word that only looks like an address it opens as anywhere.
    bool linked(qsizetype index)
    {
        if (!contains(index)) return false;
        const bool first = !m_asked;
        m_asked = true;
        return wordLinkCovers(m_t, m_wordStart, index, this, first);
    }

private:
    // Looks at the character at i; gives the index after it.
    qsizetype see(qsizetype i)
    {
        const unsigned char c = m_t[i].b;
        if (c >= 0x80) {
            if (c != 0xC2 && (c < 0xE1 || c > 0xE3)) return i + 1;
            const qsizetype after = nextCodePoint(m_t, i);
            if (isUnicodeWhitespace(codePointAt(m_t, i))) {
                m_wordStart = after;
                m_inUrl = false;
            }
            return after;
        }
        if (isUnicodeWhitespace(c)) {
            m_wordStart = i + 1;
            m_inUrl = false;
        } else if (c == '/' && !m_inUrl && i - 2 >= m_wordStart && m_t[i - 1] == u'/' && m_t[i - 2] == u':') {
            m_inUrl = true;
        }
        return i + 1;
    }

    Utf8View m_t;
    qsizetype m_scanned = 0;
    qsizetype m_resume = 0; // where the scan goes on (past a character the last one ended in)
    qsizetype m_wordStart = 0;
    bool m_inUrl = false;
    bool m_asked = false; // wordLinkCovers was asked for this parser's text
};

MdNodePtr makeStyled(char16_t ch, int used, MdNodes nodes)
{
    if (ch == '~') return tree::make<MdStrike>(std::move(nodes));
    if (used == 2) return tree::make<MdBold>(std::move(nodes));
    return tree::make<MdItalic>(std::move(nodes));
}

std::optional<double> plainNumber(const QString &v)
{
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A view's buffer: the owner when the view lies in it, else a copy of the view.
QByteArray holderOf(const QByteArray &owner, Utf8View v)
{
    const char *b = owner.constData();
    if (v.data() >= b && v.data() + v.size() <= b + owner.size()) return owner;
    return v.toByteArray();
}

class InlineParser {
public:
    // `text` lies in `owner` (or is copied): the texts of the nodes share owner's buffer.
    InlineParser(const QByteArray &owner, Utf8View text, const MarkdownDefinitions &defs, const MarkdownHtml &html,
        int depthBudget)
        : m_src(holderOf(owner, text)),
          m_off(m_src.constData() == owner.constData() && !owner.isNull() ? text.data() - owner.constData() : 0),
          m_t(m_src.constData() + m_off, text.size()), m_defs(defs), m_html(html), m_urls(m_t), m_codeSpans(m_t),
          m_budget(depthBudget)
    { }

    // `from`: where the first trigger is (the text before it is plain).
    MdNodes run(int *maxDepth, qsizetype from = 0);

private:
    // Item list.
    Item *newText(qsizetype a, qsizetype b)
    {
        Item *it = m_storage.items.make();
        it->text.addSource(m_t, a, b);
        return it;
    }
    Item *newNode(MdNodePtr n, int depth)
    {
        Item *it = m_storage.items.make();
        it->isNode = true;
        it->node = std::move(n);
        it->depth = depth;
        return it;
    }
    void flush()
    {
        if (m_pending.empty()) return;
        Item *it = m_storage.items.make();
        std::swap(it->text, m_pending);
        m_pending.clear();
        appendRaw(it);
    }
    void addSource(qsizetype a, qsizetype b) { m_pending.addSource(m_t, a, b); }
    void addOther(Utf8View x) { m_pending.addOther(m_t, x); }
    void addOther(const QString &x) { m_pending.addOther(m_t, x); }
    void appendRaw(Item *it)
    {
        it->prev = m_last;
        it->next = nullptr;
        if (m_last) m_last->next = it;
        else m_first = it;
        m_last = it;
    }
    void append(Item *it)
    {
        flush();
        appendRaw(it);
    }
    void appendNode(MdNodePtr n, int depth = 1) { append(newNode(std::move(n), depth)); }
    void unlink(Item *it)
    {
        if (it->prev) it->prev->next = it->next;
        else m_first = it->next;
        if (it->next) it->next->prev = it->prev;
        else m_last = it->prev;
        it->prev = it->next = nullptr;
    }
    void insertAfter(Item *at, Item *node)
    {
        node->prev = at;
        node->next = at->next;
        if (at->next) at->next->prev = node;
        else m_last = node;
        at->next = node;
    }
    // The items' nodes move into the list: the items are not read again.
    MdNodes nodes(Item *first, Item *stop, int *maxDepth = nullptr);
    MdNodes takeBetween(Item *after, Item *stop, int *maxDepth);
    // The node of a run of text, which the run gives up.
    [[gnu::always_inline]] MdNodePtr textNodeOf(TextRun &text)
    {
        const Utf8View v = text.owned ? Utf8View(text.str) : m_t.mid(text.s, text.e - text.s);
        MdNodePtr node = textNode(v.data(), v.size(), [&] {
            return text.owned ? tree::make<MdText>(text.take(m_src, m_off))
                              : tree::makeTextIn(m_src, m_off + text.s, text.e - text.s);
        });
        text.clear();
        return node;
    }
    int depthBetween(Item *after, Item *stop) const
    {
        int d = 0;
        for (Item *it = after->next; it && it != stop; it = it->next) d = std::max(d, it->depth);
        return d;
    }

    // Delimiters and brackets.
    void pushDelimiter(Delim *d)
    {
        d->seq = ++m_seq;
        d->prev = m_delimTop;
        if (m_delimTop) m_delimTop->next = d;
        m_delimTop = d;
    }
    void removeDelimiter(Delim *d)
    {
        if (!d->inList) return;
        d->inList = false;
        if (d->prev) d->prev->next = d->next;
        if (d->next) d->next->prev = d->prev;
        else m_delimTop = d->prev;
        d->prev = d->next = nullptr;
    }
    void removeDelimitersAbove(long bottomSeq)
    {
        while (m_delimTop && m_delimTop->seq > bottomSeq) removeDelimiter(m_delimTop);
    }
    void pushBracket(Item *it, bool image, qsizetype labelStart)
    {
        if (m_bracketTop) m_bracketTop->bracketAfter = true;
        Bracket *b = m_storage.brackets.make();
        *b = Bracket{it, image, labelStart, m_bracketTop, m_delimTop ? m_delimTop->seq : 0};
        m_bracketTop = b;
        m_bracketTop->seq = ++m_seq;
    }
    void popBracket()
    {
        if (m_bracketTop) m_bracketTop = m_bracketTop->prev;
    }
    void processEmphasis(long bottomSeq);

    // Handlers.
    qsizetype delimiterRun(qsizetype i);
    qsizetype strikeRun(qsizetype i);
    qsizetype closeBracket(qsizetype i);
    qsizetype backslash(qsizetype i);
    qsizetype lineBreak(qsizetype i);
    qsizetype codeSpan(qsizetype i);
    qsizetype angle(qsizetype i);
    // The autolink of the text [from, to): an address's when `email`, else a URI's.
    MdNodePtr autolink(qsizetype from, qsizetype to, bool email);
    qsizetype htmlTag(const ParsedHtmlTag &tag, qsizetype i);
    qsizetype entity(qsizetype i);

    struct Target {
        qsizetype end;
        QString destination;
    };
    std::optional<Target> strictTarget(qsizetype p);
    std::optional<Target> inlineTarget(qsizetype p, const Bracket &b, qsizetype labelEnd);
    std::optional<std::pair<QString, qsizetype>> referenceAt(qsizetype q);
    MdNodePtr linkOrImage(Bracket *b, const QString &dest, int *depth);
    MdNodePtr extension(Bracket *b, Utf8View label);
    qsizetype mathCloser(qsizetype s, bool paren);
    // The first character at or after s that gives a formula body content (-1: none), memoised
    // so that many openers before one far closer do not each rescan the text between.
    qsizetype nextMathChar(qsizetype s)
    {
        if (m_mathCharFrom >= 0 && m_mathCharFrom <= s && (m_mathChar < 0 || s <= m_mathChar)) return m_mathChar;
        qsizetype j = s;
        while (j < m_t.size() && !isMathBody(m_t.mid(j, 1))) ++j;
        m_mathCharFrom = s;
        m_mathChar = j < m_t.size() ? j : -1;
        return m_mathChar;
    }
    qsizetype m_mathCharFrom = -1, m_mathChar = -1;
    std::optional<std::pair<qsizetype, qsizetype>> closeTag(const QString &name, qsizetype from, bool nested);
    MdNodes parseNested(const QByteArray &text, int *depth);
    // A stretch of the text sharing its buffer.
    QByteArray slice(qsizetype pos, qsizetype len) const { return sharedSlice(m_src, m_off + pos, len); }
    void splice(const MdNodes &ns, int depth);

    bool canOpen(qsizetype i, qsizetype n, char16_t c);
    bool canClose(qsizetype i, qsizetype n, char16_t c);

    const QByteArray m_src;
    const qsizetype m_off; // where the text starts in m_src
    Utf8View m_t;
    const MarkdownDefinitions &m_defs;
    const MarkdownHtml &m_html;
    BareUrls m_urls;
    Utf8CodeSpanFinder m_codeSpans;
    int m_budget;

    static Stack<Item> &itemStack()
    {
        thread_local Stack<Item> s;
        return s;
    }
    static Stack<Delim> &delimStack()
    {
        thread_local Stack<Delim> s;
        return s;
    }
    static Stack<Bracket> &bracketStack()
    {
        thread_local Stack<Bracket> s;
        return s;
    }
    struct Storage {
        Stack<Item> &items = itemStack();
        Stack<Delim> &delims = delimStack();
        Stack<Bracket> &brackets = bracketStack();
        const size_t itemMark = items.mark(), delimMark = delims.mark(), bracketMark = brackets.mark();
        ~Storage()
        {
            items.release(itemMark, [](Item &it) {
                // Only what holds memory needs letting go; make() hands the rest out anew.
                it.node.reset();
                if (!it.text.str.isNull()) it.text.str = QByteArray();
                it.text.s = it.text.e = -1;
                it.text.owned = false;
                it.prev = it.next = nullptr;
                it.isNode = false;
                it.depth = 0;
            });
            delims.release(delimMark, [](Delim &) {});
            brackets.release(bracketMark, [](Bracket &) {});
        }
    } m_storage;
    Item *m_first = nullptr;
    Item *m_last = nullptr;
    Delim *m_delimTop = nullptr;
    Bracket *m_bracketTop = nullptr;
    long m_seq = 0;
    long m_bracketFloor = 0; // brackets at or below this sequence can no longer form links
    TextRun m_pending;

    qsizetype m_parenMemo = -1, m_bracketMemo = -1; // no closer at or after
    qsizetype m_parenFrom = -1, m_parenFound = -1, m_bracketFrom = -1, m_bracketFound = -1;
    qsizetype m_closeParen = -2, m_lineFeed = -2;
    qsizetype m_commentEnd = -2;
    QHash<QString, qsizetype> m_lastClose;
    // Where nodes() gathers a list before it is made at its size; one for the thread, so that
    // its room is not grown anew for every paragraph (a nested parse uses the part past ours).
    static std::vector<MdNodePtr> &scratch()
    {
        thread_local std::vector<MdNodePtr> s;
        return s;
    }
};

MdNodes InlineParser::nodes(Item *first, Item *stop, int *maxDepth)
{
    std::vector<MdNodePtr> &scratch = this->scratch();
    const size_t base = scratch.size();
    TextRun text;
    int d = 0;
    for (Item *it = first; it && it != stop; it = it->next) {
        d = std::max(d, it->depth);
        if (!it->isNode) {
            text.add(m_t, it->text);
            continue;
        }
        if (!text.empty()) scratch.push_back(textNodeOf(text));
        // Every caller is done with the items (they are unlinked, or the parse ends): the
        // node moves, and no count goes up here to come down again when the items are reset.
        scratch.push_back(std::move(it->node));
    }
    if (!text.empty()) scratch.push_back(textNodeOf(text));
    if (maxDepth) *maxDepth = d;
    MdNodes out(std::make_move_iterator(scratch.begin() + qsizetype(base)), std::make_move_iterator(scratch.end()));
    scratch.resize(base);
    return out;
}

MdNodes InlineParser::takeBetween(Item *after, Item *stop, int *maxDepth)
{
    MdNodes out = nodes(after->next, stop, maxDepth);
    Item *it = after->next;
    while (it && it != stop) {
        Item *n = it->next;
        unlink(it);
        it = n;
    }
    return out;
}

bool InlineParser::canOpen(qsizetype i, qsizetype n, char16_t c)
{
    const int next = codePointAt(m_t, i + n);
    if (next < 0 || isUnicodeWhitespace(next)) return false;
    if (c == u'*' && n >= 2) return true;
    const int prev = codePointBefore(m_t, i);
    const bool prevSpace = prev < 0 || isUnicodeWhitespace(prev);
    const bool left = !isUnicodePunctuation(next) || prevSpace || isUnicodePunctuation(prev);
    if (!left) return false;
    if (c == u'*') return true;
    return (prevSpace || isUnicodePunctuation(prev)) && !m_urls.linked(i);
}

bool InlineParser::canClose(qsizetype i, qsizetype n, char16_t c)
{
    const int prev = codePointBefore(m_t, i);
    if (prev < 0 || isUnicodeWhitespace(prev)) return false;
    if (c == u'*' && n >= 2) return true;
    const int next = codePointAt(m_t, i + n);
    const bool nextSpace = next < 0 || isUnicodeWhitespace(next);
    const bool right = !isUnicodePunctuation(prev) || nextSpace || isUnicodePunctuation(next);
    if (!right) return false;
    if (c == u'*') return true;
    return nextSpace || isUnicodePunctuation(next);
}

qsizetype InlineParser::delimiterRun(qsizetype i)
{
    const char16_t c = m_t[i];
    qsizetype n = 0;
    while (i + n < m_t.size() && m_t[i + n] == c) ++n;
    const bool o = canOpen(i, n, c), cl = canClose(i, n, c);
    Item *it = newText(i, i + n);
    append(it);
    if (o || cl) {
        const int len = int(std::min<qsizetype>(n, 1 << 28));
        Delim *d = m_storage.delims.make();
        *d = Delim{it, c, len, len, o, cl};
        pushDelimiter(d);
    }
    return i + n;
}

qsizetype InlineParser::strikeRun(qsizetype i)
{
    qsizetype n = 0;
    while (i + n < m_t.size() && m_t[i + n] == u'~') ++n;
    if (n != 2) {
        addSource(i, i + n);
        return i + n;
    }
    Item *it = newText(i, i + 2);
    append(it);
    Delim *d = m_storage.delims.make();
    *d = Delim{it, u'~', 2, 2, true, true};
    pushDelimiter(d);
    return i + 2;
}

void InlineParser::processEmphasis(long bottomSeq)
{
    if (!m_delimTop || m_delimTop->seq <= bottomSeq) return;
    // Where the search for an opener stops, per kind of closer: its character (the runs are
    // of "*", "_" or "~"), whether it can open, its length modulo 3.
    Delim *openersBottom[24];
    bool haveBottom[24] = {};
    auto keyOf = [](const Delim *d) {
        return (d->ch == u'*' ? 0 : d->ch == u'_' ? 8 : 16) + (d->canOpen ? 4 : 0) + d->length % 3;
    };
    Delim *closer = m_delimTop;
    while (closer->prev && closer->prev->seq > bottomSeq) closer = closer->prev;
    while (closer) {
        if (!closer->canClose) {
            closer = closer->next;
            continue;
        }
        const int key = keyOf(closer);
        const bool hasSearchBottom = haveBottom[key];
        Delim *searchBottom = hasSearchBottom ? openersBottom[key] : nullptr;
        Delim *opener = closer->prev;
        bool matched = false;
        while (opener && opener->seq > bottomSeq && !(hasSearchBottom && opener == searchBottom)) {
            if (opener->ch == closer->ch && opener->canOpen &&
                (closer->ch == u'~' || (!closer->canOpen && !opener->canClose) || closer->length % 3 == 0 ||
                    (closer->length + opener->length) % 3 != 0)) {
                matched = true;
                break;
            }
            opener = opener->prev;
        }
        if (!matched) {
            openersBottom[key] = closer->prev;
            haveBottom[key] = true;
            Delim *next = closer->next;
            if (!closer->canOpen) removeDelimiter(closer);
            closer = next;
            continue;
        }
        const int inner = depthBetween(opener->item, closer->item);
        if (inner + 1 > m_budget) {
            // Too deep: nothing at or below this closer may pair any more, so no later
            // match can enclose (and rescan) this stretch.
            Delim *next = closer->next;
            Delim *d = closer;
            while (d && d->seq > bottomSeq) {
                Delim *p = d->prev;
                removeDelimiter(d);
                d = p;
            }
            closer = next;
            continue;
        }
        const int used = (closer->ch == u'~' || (opener->remaining >= 2 && closer->remaining >= 2)) ? 2 : 1;
        opener->remaining -= used;
        closer->remaining -= used;
        opener->item->text.chop(used);
        closer->item->text.cutFront(used);
        MdNodes ns = takeBetween(opener->item, closer->item, nullptr);
        insertAfter(opener->item, newNode(makeStyled(closer->ch, used, std::move(ns)), inner + 1));
        for (Delim *d = closer->prev; d && d != opener;) {
            Delim *p = d->prev;
            removeDelimiter(d);
            d = p;
        }
        if (opener->remaining == 0) {
            unlink(opener->item);
            removeDelimiter(opener);
        }
        if (closer->remaining != 0) continue;
        Delim *next = closer->next;
        unlink(closer->item);
        removeDelimiter(closer);
        closer = next;
    }
    removeDelimitersAbove(bottomSeq);
}

std::optional<InlineParser::Target> InlineParser::strictTarget(qsizetype p)
{
    const qsizetype n = m_t.size();
    auto skipWs = [&](qsizetype &i) {
        const qsizetype s = i;
        while (i < n && (m_t[i] == u' ' || m_t[i] == u'\t' || m_t[i] == u'\n')) ++i;
        return i > s;
    };
    qsizetype i = p + 1;
    skipWs(i);
    if (i >= n) return std::nullopt;
    QString dest;
    if (m_t[i] == u'<') {
        qsizetype j = i + 1;
        while (j < n && m_t[j] != u'>') {
            if (m_t[j] == u'\\' && j + 1 < n) {
                j += 2;
                continue;
            }
            if (m_t[j] == u'\n' || m_t[j] == u'<') return std::nullopt;
            ++j;
        }
        if (j >= n) return std::nullopt;
        dest = stringOf(m_t.mid(i + 1, j - i - 1));
        i = j + 1;
    } else {
        qsizetype j = i;
        int depth = 0;
        while (j < n && m_t[j].unicode() >= 33) {
            const char16_t c = m_t[j];
            if (c == u'\\' && j + 1 < n && isAsciiPunctuation(m_t[j + 1].unicode())) {
                j += 2;
                continue;
            }
            if (c == u'(') {
                if (++depth > 32) return std::nullopt;
            } else if (c == u')') {
                if (depth == 0) break;
                --depth;
            }
            ++j;
        }
        if (depth != 0) return std::nullopt;
        dest = stringOf(m_t.mid(i, j - i));
        i = j;
    }
    const bool skipped = skipWs(i);
    if (skipped && i < n && (m_t[i] == u'"' || m_t[i] == u'\'' || m_t[i] == u'(')) {
        const char16_t open = m_t[i];
        const char16_t close = open == u'(' ? u')' : open;
        qsizetype j = i + 1;
        while (j < n && m_t[j] != close) {
            if (m_t[j] == u'\\' && j + 1 < n) {
                j += 2;
                continue;
            }
            if (open == u'(' && m_t[j] == u'(') return std::nullopt;
            ++j;
        }
        if (j >= n) return std::nullopt;
        i = j + 1;
        skipWs(i);
    }
    if (i >= n || m_t[i] != u')') return std::nullopt;
    return Target{i + 1, decodeEntities(unescapeBackslashes(dest))};
}

std::optional<InlineParser::Target> InlineParser::inlineTarget(qsizetype p, const Bracket &b, qsizetype labelEnd)
{
    if (auto s = strictTarget(p)) return s;
    if (m_closeParen != -1 && m_closeParen < p + 1) m_closeParen = m_t.indexOf(QChar(u')'), p + 1);
    if (m_lineFeed != -1 && m_lineFeed < p + 1) m_lineFeed = m_t.indexOf(QChar(u'\n'), p + 1);
    if (m_closeParen < 0 || (m_lineFeed >= 0 && m_lineFeed < m_closeParen)) return std::nullopt;
    qsizetype j = p + 1;
    int depth = 0;
    qsizetype end = -1;
    while (j < m_t.size()) {
        const char16_t c = m_t[j];
        if (c == u'\n') return std::nullopt;
        if (c == u'\\') {
            j += 2;
            continue;
        }
        if (c == u'(') {
            if (++depth > 32) return std::nullopt;
        } else if (c == u')') {
            if (depth == 0) {
                end = j;
                break;
            }
            --depth;
        }
        ++j;
    }
    if (end < 0) return std::nullopt;
    const QString dest = stringOf(trimView(m_t.mid(p + 1, end - p - 1)));
    if (dest.isEmpty() || dest.startsWith(QLatin1Char('<'))) return std::nullopt;
    const qsizetype labelLen = labelEnd - b.labelStart;
    if (shorterThan1000(m_t.mid(b.labelStart, labelLen)) && m_defs.link(m_t.mid(b.labelStart, labelLen).toString()))
        return std::nullopt;
    return Target{end + 1, decodeEntities(unescapeBackslashes(dest))};
}

std::optional<std::pair<QString, qsizetype>> InlineParser::referenceAt(qsizetype q)
{
    if (q >= m_t.size() || m_t[q] != u'[') return std::nullopt;
    // At most 1000 characters as a QString counts them (UTF-16 units), not bytes.
    qsizetype j = q + 1, units = 1;
    while (j < m_t.size() && units <= 1000) {
        const char16_t c = m_t[j];
        if (c == u'\\') {
            units += 1 + (j + 1 < m_t.size() ? utf16UnitsOf(m_t[j + 1].b) : 0);
            j += 2;
            continue;
        }
        if (c == u'[') return std::nullopt;
        if (c == u']') {
            const QString label = m_t.mid(q + 1, j - q - 1).toString();
            if (!label.isEmpty() && isBlank(label)) return std::nullopt;
            return std::make_pair(label, j + 1);
        }
        units += utf16UnitsOf(m_t[j].b);
        ++j;
    }
    return std::nullopt;
}

bool isExtensionLabel(Utf8View label)
{
    if (label.startsWith(u'^')) return true;
    if (label.isEmpty()) return false;
    for (const auto c : label)
        if (!isAsciiDigit(c.unicode())) return false;
    return true;
}

MdNodePtr InlineParser::linkOrImage(Bracket *b, const QString &dest, int *depth)
{
    processEmphasis(b->bottomSeq);
    int inner = 0;
    MdNodes ns = takeBetween(b->item, nullptr, &inner);
    *depth = inner + 1;
    if (b->image) {
        const QString alt = plainText(ns);
        std::optional<double> w, h;
        const QString t = alt.trimmed();
        const qsizetype x = t.indexOf(QLatin1Char('x'));
        if (x >= 0) {
            auto digits = [](QStringView s) {
                for (QChar c : s)
                    if (!isAsciiDigit(c.unicode())) return false;
                return true;
            };
            const QStringView l = QStringView(t).left(x), r = QStringView(t).mid(x + 1);
            if (digits(l) && digits(r) && (!l.isEmpty() || !r.isEmpty())) {
                // Digit runs too long for a finite double give no size.
                if (!l.isEmpty()) w = plainNumber(l.toString());
                if (!r.isEmpty()) h = plainNumber(r.toString());
            }
        }
        return tree::make<MdImage>(dest, alt, w, h);
    }
    return tree::make<MdLink>(std::move(ns), dest, false);
}

MdNodePtr InlineParser::extension(Bracket *b, Utf8View label)
{
    bool digits = !label.isEmpty();
    for (const auto c : label)
        if (!isAsciiDigit(c.unicode())) {
            digits = false;
            break;
        }
    if (digits) {
        int d;
        takeBetween(b->item, nullptr, &d);
        removeDelimitersAbove(b->bottomSeq);
        std::optional<QString> url;
        if (auto def = m_defs.link(label.toString())) url = def->destination;
        return tree::make<MdSourceTag>(label.toString(), url);
    }
    if (label.size() >= 2 && label[0] == u'^') {
        const Utf8View rest = label.mid(1);
        for (qsizetype k = 0; k < rest.size(); k = nextCodePoint(rest, k)) {
            const int cp = codePointAt(rest, k);
            if (isUnicodeWhitespace(cp) || cp == '[') return nullptr;
        }
        if (auto num = m_defs.footnote(rest.toString())) {
            int d;
            takeBetween(b->item, nullptr, &d);
            removeDelimitersAbove(b->bottomSeq);
            return tree::make<MdFootnoteReference>(*num);
        }
    }
    return nullptr;
}

qsizetype InlineParser::closeBracket(qsizetype i)
{
    Bracket *b = m_bracketTop;
    if (!b) {
        addSource(i, i + 1);
        return i + 1;
    }
    if (!b->active || b->seq <= m_bracketFloor) {
        popBracket();
        addSource(i, i + 1);
        return i + 1;
    }
    flush();
    const qsizetype labelLen = i - b->labelStart;
    const Utf8View labelView = m_t.mid(b->labelStart, labelLen);
    MdNodePtr node;
    int depth = 1;
    qsizetype cont = i + 1;
    auto tooDeep = [&]() { return depthBetween(b->item, nullptr) + 1 > m_budget; };
    // A link past the nesting budget is not made: the "]" stays as written.
    auto asText = [&]() {
        m_bracketFloor = m_seq;
        popBracket();
        addSource(i, i + 1);
        return i + 1;
    };
    if (i + 1 < m_t.size() && m_t[i + 1] == u'(') {
        if (auto target = inlineTarget(i + 1, *b, i)) {
            if (tooDeep()) return asText();
            node = linkOrImage(b, target->destination, &depth);
            cont = target->end;
        }
    }
    if (!node) {
        auto ref = referenceAt(i + 1);
        bool explicitRef = false;
        std::optional<QString> lookup;
        bool byLabel = false; // the bracket's own text is the label, looked up in the parser's bytes
        if (ref && !ref->first.isEmpty()) {
            lookup = ref->first;
            explicitRef = true;
        } else if (!b->bracketAfter && m_defs.mayLink() && shorterThan1000(labelView) && !isExtensionLabel(labelView)) {
            byLabel = true;
        }
        if (byLabel || (lookup && lookup->size() < 1000)) {
            if (auto def = byLabel ? m_defs.link(labelView) : m_defs.link(*lookup)) {
                if (tooDeep()) return asText();
                node = linkOrImage(b, def->destination, &depth);
                cont = ref ? ref->second : i + 1;
            }
        }
        if (!node && explicitRef && !isExtensionLabel(labelView)) {
            popBracket();
            addSource(i, i + 1);
            return i + 1;
        }
    }
    if (!node && !b->image) {
        node = extension(b, labelView);
        cont = i + 1;
    }
    if (!node) {
        popBracket();
        addSource(i, i + 1);
        return i + 1;
    }
    insertAfter(b->item, newNode(node, depth));
    unlink(b->item);
    const bool wasImage = b->image;
    popBracket();
    if (!wasImage && node->kind == MdKind::Link) {
        for (Bracket *e = m_bracketTop; e; e = e->prev) {
            if (e->image) continue;
            if (!e->active) break; // everything below was deactivated by an earlier link
            e->active = false;
        }
    }
    return cont;
}

qsizetype InlineParser::mathCloser(qsizetype s, bool paren)
{
    qsizetype &memo = paren ? m_parenMemo : m_bracketMemo;
    qsizetype &from = paren ? m_parenFrom : m_bracketFrom;
    qsizetype &found = paren ? m_parenFound : m_bracketFound;
    if (memo != -1 && s >= memo) return -1;
    if (found >= 0 && from <= s && s <= found) return found;
    const qsizetype k = m_t.indexOf(paren ? QLatin1String("\\)") : QLatin1String("\\]"), s);
    if (k < 0) memo = s;
    from = s;
    found = k;
    return k;
}

qsizetype InlineParser::backslash(qsizetype i)
{
    if (i + 1 >= m_t.size()) {
        addSource(i, i + 1);
        return i + 1;
    }
    const char16_t c = m_t[i + 1];
    if (c == u'(' || c == u'[') {
        const qsizetype k = mathCloser(i + 2, c == u'(');
        const qsizetype mc = k >= 0 ? nextMathChar(i + 2) : -1;
        if (mc >= 0 && mc < k) {
            const QString body = stringOf(trimView(m_t.mid(i + 2, k - i - 2)));
            {
                if (c == u'(') appendNode(tree::make<MdInlineLatex>(body));
                else appendNode(tree::make<MdBlockLatex>(body));
                return k + 2;
            }
        }
    }
    if (c == u'\n') {
        appendNode(MdLineBreak::shared());
        qsizetype j = i + 2;
        while (j < m_t.size() && (m_t[j] == u' ' || m_t[j] == u'\t')) ++j;
        return j;
    }
    if (isAsciiPunctuation(c)) {
        addSource(i + 1, i + 2);
        return i + 2;
    }
    addSource(i, i + 1);
    return i + 1;
}

qsizetype InlineParser::lineBreak(qsizetype i)
{
    qsizetype spaces = 0;
    while (i - spaces - 1 >= 0 && m_t[i - spaces - 1] == u' ') ++spaces;
    m_pending.chop(std::min<qsizetype>(spaces, m_pending.size()));
    if (spaces >= 2) appendNode(MdLineBreak::shared());
    else addSource(i, i + 1);
    flush();
    qsizetype j = i + 1;
    while (j < m_t.size() && (m_t[j] == u' ' || m_t[j] == u'\t')) ++j;
    return j;
}

qsizetype InlineParser::codeSpan(qsizetype i)
{
    const int n = m_codeSpans.runLength(i);
    if (auto span = m_codeSpans.at(i)) {
        const Utf8View raw = m_t.mid(i + n, span->closeAt - i - n);
        QString code;
        if (raw.contains(QChar(u'\n'))) {
            code = codeSpanContent(raw);
        } else {
            code = stringOf(raw);
            // Read through a view: a string that shares the text detaches at a writable access.
            const QStringView c(code);
            if (c.size() >= 2 && c.front() == u' ' && c.back() == u' ' && !c.trimmed().isEmpty())
                code = code.mid(1, code.size() - 2);
        }
        appendNode(tree::make<MdInlineCode>(std::move(code)));
        return span->closeAt + n;
    }
    addSource(i, i + n);
    return i + n;
}

qsizetype InlineParser::entity(qsizetype i)
{
    if (auto e = entityAt(m_t, i)) {
        addOther(e->text);
        return e->end;
    }
    addSource(i, i + 1);
    return i + 1;
}

std::optional<std::pair<qsizetype, qsizetype>> InlineParser::closeTag(const QString &name, qsizetype from, bool nested)
{
    auto it = m_lastClose.find(name);
    if (it == m_lastClose.end()) {
        qsizetype last = -1;
        const char *p = m_t.data();
        for (qsizetype k = m_t.size() - 2; k >= 0; --k) {
            if (p[k] != '<' || p[k + 1] != '/') continue;
            auto tag = htmlTagAt(m_t, k);
            if (tag && tag->closing && tag->name == name) {
                last = k;
                break;
            }
        }
        it = m_lastClose.insert(name, last);
    }
    if (it.value() < from) return std::nullopt;
    return matchingCloseTag(m_t, name, from, nested);
}

MdNodes InlineParser::parseNested(const QByteArray &text, int *depth)
{
    if (text.isEmpty()) {
        *depth = 0;
        return {};
    }
    InlineParser child(text, Utf8View(text), m_defs, m_html, m_budget - 1);
    return child.run(depth);
}

void InlineParser::splice(const MdNodes &ns, int depth)
{
    for (const auto &n : ns) {
        if (auto t = mdAs<MdText>(n)) {
            // Text of a nested parse is usually a stretch of this source.
            const char *b = m_t.data();
            const Utf8View v(t->utf8());
            const char *p = v.data();
            if (p >= b && p + v.size() <= b + m_t.size()) addSource(p - b, p - b + v.size());
            else addOther(v);
        } else appendNode(n, depth);
    }
}

qsizetype InlineParser::htmlTag(const ParsedHtmlTag &tag, qsizetype i)
{
    Q_UNUSED(i);
    const HtmlTagSyntax *s = m_html.lookup(tag.name);
    if (!s) return -1;
    using K = HtmlTagKind;
    switch (s->kind) {
    case K::image: {
        const QString src = tag.attribute(QStringLiteral("src"));
        if (src.isEmpty()) return -1;
        bool hw = false, hh = false;
        const QString w = tag.attribute(QStringLiteral("width"), &hw), h = tag.attribute(QStringLiteral("height"), &hh);
        appendNode(tree::make<MdImage>(decodeEntities(src), decodeEntities(tag.attribute(QStringLiteral("alt"))),
            hw ? plainNumber(w) : std::nullopt, hh ? plainNumber(h) : std::nullopt));
        return tag.end;
    }
    case K::lineBreak: appendNode(MdLineBreak::shared()); return tag.end;
    case K::rule: return -1;
    case K::checkbox:
        if (tag.attribute(QStringLiteral("type")).toLower() != u"checkbox") return -1;
        m_pending.addOther(
            m_t, tag.has(QStringLiteral("checked")) ? Utf8View("\xE2\x98\x91", 3) : Utf8View("\xE2\x98\x90", 3));
        return tag.end;
    default: break;
    }
    const bool element = s->kind == K::inlineElement || s->kind == K::blockElement || s->kind == K::svg;
    auto makeElement = [&](const QString &content, MdNodes children) {
        HtmlAttributes attrs;
        for (const auto &a : tag.attributes) attrs.emplace_back(a.first, decodeEntities(a.second));
        return tree::make<MdCustomBlock>(QStringLiteral("vellum.html"), content,
            HtmlElementData{tag.name, attrs, std::move(children), content, false}, true);
    };
    if (tag.isVoid()) {
        if (element) {
            appendNode(makeElement(QString(), {}));
            return tag.end;
        }
        if (s->kind == K::hidden) return tag.end;
        return -1;
    }
    // Element content is parsed again; past the nesting budget the tags stay text.
    if (m_budget <= 1) return -1;
    auto close = closeTag(tag.name, tag.end, !htmlContentIsRaw(*s));
    if (!close) return -1;
    const QByteArray bytes = slice(tag.end, close->first - tag.end);
    const QString content = decodeText(bytes);
    int d = 0;
    switch (s->kind) {
    case K::hidden: return close->second;
    case K::code:
    case K::codeBlock: appendNode(tree::make<MdInlineCode>(decodeEntities(content))); return close->second;
    case K::bold:
    case K::italic:
    case K::strike:
    case K::underline:
    case K::superscript:
    case K::subscript:
    case K::highlight: {
        MdNodes ch = parseNested(bytes, &d);
        MdNodePtr n;
        switch (s->kind) {
        case K::bold: n = tree::make<MdBold>(std::move(ch)); break;
        case K::italic: n = tree::make<MdItalic>(std::move(ch)); break;
        case K::strike: n = tree::make<MdStrike>(std::move(ch)); break;
        case K::underline: n = tree::make<MdUnderline>(std::move(ch)); break;
        case K::superscript: n = tree::make<MdSuperscript>(std::move(ch)); break;
        case K::subscript: n = tree::make<MdSubscript>(std::move(ch)); break;
        default: n = tree::make<MdHighlight>(std::move(ch)); break;
        }
        appendNode(n, d + 1);
        return close->second;
    }
    case K::link: {
        MdNodes ch = parseNested(bytes, &d);
        bool has = false;
        const QString href = tag.attribute(QStringLiteral("href"), &has);
        if (!has) splice(ch, d);
        else appendNode(tree::make<MdLink>(std::move(ch), decodeEntities(href), false), d + 1);
        return close->second;
    }
    default: break;
    }
    if (element) {
        MdNodes ch;
        if (!s->raw) ch = parseNested(bytes, &d);
        appendNode(makeElement(content, std::move(ch)), d + 1);
        return close->second;
    }
    splice(parseNested(bytes, &d), d);
    return close->second;
}

// What each byte may be in an autolink: of a scheme (letters, digits, "+", ".", "-"), of an
// address's local part (letters, digits and the characters below), of a domain label
// (letters, digits, "-"), a letter or digit.
enum : uchar { kSchemeChar = 1, kLocalChar = 2, kDomainChar = 4, kAlnumChar = 8 };
struct AutolinkChars {
    uchar c[256] = {};
    AutolinkChars()
    {
        for (int k = 0; k < 128; ++k)
            if (isAsciiAlnum(char16_t(k))) c[k] = kSchemeChar | kLocalChar | kDomainChar | kAlnumChar;
        for (const char *p = ".!#$%&'*+/=?^_`{|}~-"; *p; ++p) c[uchar(*p)] |= kLocalChar;
        c[uchar('+')] |= kSchemeChar;
        c[uchar('.')] |= kSchemeChar;
        c[uchar('-')] |= kSchemeChar | kDomainChar;
    }
};
const AutolinkChars kAutolinkChars;
inline bool autolinkChar(Utf8View t, qsizetype j, uchar kind) { return (kAutolinkChars.c[t.bytes()[j]] & kind) != 0; }

// "mailto:" and an address, whose characters isEmailAt took only of ASCII.
QString mailtoOf(const QByteArray &address)
{
    static const char scheme[] = "mailto:";
    const qsizetype n = qsizetype(sizeof scheme) - 1;
    QString out(n + address.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype k = 0; k < n; ++k) o[k] = char16_t(scheme[k]);
    for (qsizetype k = 0; k < address.size(); ++k) o[n + k] = char16_t(uchar(address[k]));
    return out;
}

// An address from `from` to *gt (its ">"); the characters [from, known) are known to be of
// its local part.
bool isEmailAt(Utf8View t, qsizetype from, qsizetype known, qsizetype *gt)
{
    qsizetype j = known;
    while (j < t.size() && autolinkChar(t, j, kLocalChar)) ++j;
    if (j == from || j >= t.size() || t[j] != u'@') return false;
    ++j;
    for (;;) {
        const qsizetype ls = j;
        while (j < t.size() && autolinkChar(t, j, kDomainChar)) ++j;
        const qsizetype len = j - ls;
        if (len < 1 || len > 63 || !autolinkChar(t, ls, kAlnumChar) || !autolinkChar(t, j - 1, kAlnumChar))
            return false;
        if (j < t.size() && t[j] == u'.') {
            ++j;
            continue;
        }
        break;
    }
    if (j >= t.size() || t[j] != u'>') return false;
    *gt = j;
    return true;
}

// The autolink of the text [from, to) of t, which starts at `off` in src: an address's when
// `email`, else a URI's.
MdNodePtr autolinkOf(const QByteArray &src, qsizetype off, Utf8View t, qsizetype from, qsizetype to, bool email)
{
    // The same text always makes the same link: a scheme's text is never an address, and
    // an address never has a scheme.
    SharedInlines::Table *shared = currentShared();
    const char *p = t.data() + from;
    const std::size_t h = shared ? SharedByBytes::hashOf(p, to - from) : 0;
    if (shared)
        if (const MdNodePtr *found = shared->links.find(p, to - from, h)) return *found;
    const QByteArray text = sharedSlice(src, off + from, to - from);
    MdNodePtr link =
        tree::make<MdLink>(MdNodes::of(tree::make<MdText>(text)), email ? mailtoOf(text) : decodeText(text), true);
    if (shared) shared->links.insert(h, Utf8View(text), link);
    return link;
}

// The ">" of the scheme autolink or the address autolink that starts with the "<" at i (and
// *email), or -1 when none does.
qsizetype autolinkEndAt(Utf8View t, qsizetype i, bool *email)
{
    const qsizetype n = t.size();
    // A scheme's characters are an address's too: an address goes on from where the scheme
    // stopped.
    qsizetype known = i + 1;
    if (i + 1 < n && isAsciiLetter(t[i + 1].unicode())) {
        qsizetype j = i + 1;
        while (j < n && j - i - 1 < 33 && autolinkChar(t, j, kSchemeChar)) ++j;
        known = j;
        const qsizetype schemeLen = j - i - 1;
        if (schemeLen >= 2 && schemeLen <= 32 && j < n && t[j] == u':') {
            qsizetype k = j + 1;
            while (k < n) {
                const char16_t c = t[k].unicode();
                if (c < 0x20 || c == 0x7F || c == ' ' || c == '<' || c == '>') break;
                ++k;
            }
            if (k < n && t[k] == u'>') {
                *email = false;
                return k;
            }
        }
    }
    qsizetype gt = -1;
    if (isEmailAt(t, i + 1, known, &gt)) {
        *email = true;
        return gt;
    }
    return -1;
}

MdNodePtr InlineParser::autolink(qsizetype from, qsizetype to, bool email)
{
    return autolinkOf(m_src, m_off, m_t, from, to, email);
}

qsizetype InlineParser::angle(qsizetype i)
{
    if (m_t.mid(i, 4) == QLatin1String("<!--")) {
        if (m_commentEnd == -2 || (m_commentEnd >= 0 && m_commentEnd < i + 4)) {
            m_commentEnd = m_t.indexOf(QLatin1String("-->"), i + 4);
        }
        if (m_commentEnd >= i + 4) return m_commentEnd + 3;
    }
    bool email = false;
    if (const qsizetype gt = autolinkEndAt(m_t, i, &email); gt >= 0) {
        appendNode(autolink(i + 1, gt, email));
        return gt + 1;
    }
    if (auto tag = htmlTagAt(m_t, i)) {
        if (!tag->closing) {
            const qsizetype r = htmlTag(*tag, i);
            if (r >= 0) return r;
        } else if (isVoidElementName(tag->name)) {
            if (const HtmlTagSyntax *s = m_html.lookup(tag->name)) {
                if (s->kind == HtmlTagKind::lineBreak) appendNode(MdLineBreak::shared());
                return tag->end;
            }
        }
    }
    addSource(i, i + 1);
    return i + 1;
}

MdNodes InlineParser::run(int *maxDepth, qsizetype from)
{
    const qsizetype n = m_t.size();
    qsizetype i = 0;
    if (from > 0) {
        addSource(0, from);
        i = from;
    }
    while (i < n) {
        const Utf8Unit c = m_t[i];
        if (!isTrigger(c) || passesAsText(m_t, i)) {
            const qsizetype j = nextTrigger(m_t, i + 1);
            addSource(i, j);
            i = j;
            continue;
        }
        switch (c.unicode()) {
        case '\n': i = lineBreak(i); break;
        case '\\': i = backslash(i); break;
        case '`': i = codeSpan(i); break;
        case '*':
        case '_': i = delimiterRun(i); break;
        case '~': i = strikeRun(i); break;
        case '[': {
            Item *it = newText(i, i + 1);
            append(it);
            pushBracket(it, false, i + 1);
            ++i;
            break;
        }
        case '!':
            if (i + 1 < n && m_t[i + 1] == u'[') {
                Item *it = newText(i, i + 2);
                append(it);
                pushBracket(it, true, i + 2);
                i += 2;
            } else {
                addSource(i, i + 1);
                ++i;
            }
            break;
        case ']': i = closeBracket(i); break;
        case '<': i = angle(i); break;
        case '&': i = entity(i); break;
        default:
            addSource(i, i + 1);
            ++i;
            break;
        }
    }
    flush();
    processEmphasis(0);
    return nodes(m_first, nullptr, maxDepth);
}

// The text node of [from, to) of t, which starts at `off` in src.
MdNodePtr runOf(const QByteArray &src, qsizetype off, Utf8View t, qsizetype from, qsizetype to)
{
    return textNode(t.data() + from, to - from, [&] { return tree::makeTextIn(src, off + from, to - from); });
}

// The nodes of a text whose only markup, from `first` on, is autolinks (a changelog's
// addresses, say): its runs of text and its links, as the parser makes them, without its
// machinery. False, and nothing made, when the text holds anything else the parser reads.
// `t` starts at `off` in src.
bool autolinksOnly(const QByteArray &src, qsizetype off, Utf8View t, qsizetype first, MdNodes &out)
{
    constexpr int kMost = 8;
    if (first >= t.size()) return false;
    qsizetype at[kMost] = {}, end[kMost] = {};
    bool email[kMost] = {};
    int links = 0;
    for (qsizetype i = first; i < t.size(); i = nextTrigger(t, end[links - 1] + 1)) {
        // A comment's opener is the parser's to read, whatever follows it.
        if (t.bytes()[i] != '<' || links == kMost || t.mid(i, 4) == QLatin1String("<!--")) return false;
        end[links] = autolinkEndAt(t, i, &email[links]);
        if (end[links] < 0) return false;
        at[links++] = i;
    }
    // At its size, as the parser makes its lists.
    size_t count = size_t(links) + (at[0] > 0) + (end[links - 1] + 1 < t.size());
    for (int k = 1; k < links; ++k) count += at[k] > end[k - 1] + 1;
    MdNodes nodes;
    nodes.reserve(count);
    qsizetype from = 0;
    for (int k = 0; k < links; ++k) {
        if (at[k] > from) nodes.push_back(runOf(src, off, t, from, at[k]));
        nodes.push_back(autolinkOf(src, off, t, at[k] + 1, end[k], email[k]));
        from = end[k] + 1;
    }
    if (from < t.size()) nodes.push_back(runOf(src, off, t, from, t.size()));
    out = std::move(nodes);
    return true;
}

} // namespace

SharedInlines::SharedInlines() : m_table(std::make_unique<Table>())
{
    Table *&t = currentShared();
    m_before = t;
    t = m_table.get();
}

SharedInlines::~SharedInlines() { currentShared() = m_before; }

MdNodes parseInline(
    const QByteArray &owner, Utf8View text, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    if (text.isEmpty()) return {};
    const qsizetype first = nextTrigger(text, 0);
    if (first >= text.size()) return MdNodes::of(textOf(owner, text));
    const char *b = owner.constData();
    if (text.data() >= b && text.data() + text.size() <= b + owner.size()) {
        MdNodes links;
        if (autolinksOnly(owner, text.data() - b, text, first, links)) return links;
    }
    InlineParser p(owner, text, definitions, html, kMaxInlineDepth);
    int depth = 0;
    return p.run(&depth, first);
}

MdNodes parseInline(const QByteArray &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    return parseInline(text, Utf8View(text), definitions, html);
}

MdNodes parseInline(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    const QByteArray bytes = encodeText(text);
    return parseInline(bytes, Utf8View(bytes), definitions, html);
}

qsizetype firstInlineTrigger(Utf8View text) { return nextTrigger(text, 0); }

void parseInlineInto(
    MdNodes &out, const QByteArray &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    QByteArray t = text; // before `out`, which may own it, changes
    if (t.isEmpty()) {
        out = MdNodes();
        return;
    }
    const qsizetype first = nextTrigger(Utf8View(t), 0);
    if (first >= t.size()) {
        out.clear();
        out.push_back(tree::make<MdText>(std::move(t))); // its last use: the node takes it
        return;
    }
    if (autolinksOnly(t, 0, Utf8View(t), first, out)) return;
    InlineParser p(t, Utf8View(t), definitions, html, kMaxInlineDepth);
    int depth = 0;
    out = p.run(&depth, first);
}

QString plainText(const MdNodes &nodes)
{
    QString out;
    for (const auto &n : nodes) {
        switch (n->kind) {
        case MdKind::Text: mdAs<MdText>(n)->appendTo(out); break;
        case MdKind::InlineCode: out += mdAs<MdInlineCode>(n)->text; break;
        case MdKind::InlineLatex: out += mdAs<MdInlineLatex>(n)->text; break;
        case MdKind::Image: out += mdAs<MdImage>(n)->alt; break;
        case MdKind::LineBreak: out += QLatin1Char('\n'); break;
        case MdKind::SourceTag: out += QLatin1Char('[') + mdAs<MdSourceTag>(n)->label + QLatin1Char(']'); break;
        case MdKind::Link: out += plainText(mdAs<MdLink>(n)->children); break;
        default:
            if (isStyledKind(n->kind)) out += plainText(static_cast<const MdStyled *>(n.get())->children);
            break;
        }
    }
    return out;
}

} // namespace vellum
