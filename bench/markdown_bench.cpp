// Markdown parsing speed and memory, side by side with two C parsers run as black boxes in
// the same process: cmark (a tree, like ours) and md4c (callbacks only, no tree). Every
// program parses the same UTF-8 documents, which bench/make_markdown_docs.py writes from the
// project's own text; MB/s counts the UTF-8 bytes of the document for all three.
//
// Peak memory is the highest heap in use during one parse above the heap in use before it,
// the finished tree included; every allocation of the process is counted (Qt's, ours and the
// peers'), so the figures compare like with like.
//
// The streaming rows feed a reply of about 100 KB line by line, as the assistant's reply
// arrives, and do what the streaming view does after each line: re-split the segments,
// update the definitions, parse the segments that are new or changed. The peer row parses
// the whole text again with cmark after every line.
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>

#include <cmark.h>
#include <md4c-html.h>
#include <md4c.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// ---- Heap accounting -------------------------------------------------------------------
// The program's own malloc family forwards to glibc's and keeps the bytes in use, so a
// measurement sees every allocation of every library in the process.
extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {
// Counting costs a lookup of every block's size, so it runs only while a peak is measured
// and the timed loops see the allocator as it is.
bool g_counting = false;
long long g_inUse = 0; // may dip below 0 when blocks from before the measurement are freed
long long g_peak = 0;
inline void grow(void *p)
{
    if (!p || !g_counting) return;
    g_inUse += (long long)malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
}
inline void shrink(void *p)
{
    if (p && g_counting) g_inUse -= (long long)malloc_usable_size(p);
}
} // namespace

extern "C" {
void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    grow(p);
    return p;
}
void free(void *p)
{
    shrink(p);
    __libc_free(p);
}
void *calloc(size_t n, size_t s)
{
    void *p = __libc_calloc(n, s);
    grow(p);
    return p;
}
void *realloc(void *old, size_t n)
{
    shrink(old);
    void *p = __libc_realloc(old, n);
    if (p) grow(p);
    else if (old && n) grow(old); // the old block stays when realloc fails
    return p;
}
void *memalign(size_t a, size_t n)
{
    void *p = __libc_memalign(a, n);
    grow(p);
    return p;
}
void *aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void **out, size_t a, size_t n)
{
    void *p = memalign(a, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

// Heap growth while f runs, in bytes.
template <class F> size_t peakHeapDuring(F &&f)
{
    g_inUse = g_peak = 0;
    g_counting = true;
    f();
    g_counting = false;
    return size_t(g_peak);
}

using namespace vellum;

#ifndef KESTROVE_MD_DOCS
#define KESTROVE_MD_DOCS "markdown_docs"
#endif

struct Doc {
    std::string name;
    QByteArray utf8;
    QString text;
};

const Doc &doc(const std::string &name)
{
    static std::map<std::string, Doc> docs;
    auto it = docs.find(name);
    if (it != docs.end()) return it->second;
    const char *dir = std::getenv("KESTROVE_MD_DOCS");
    QFile f(QString::fromUtf8(dir ? dir : KESTROVE_MD_DOCS) + QLatin1Char('/') + QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s (run bench/make_markdown_docs.py)\n", qPrintable(f.fileName()));
        std::exit(2);
    }
    Doc d{name, f.readAll(), {}};
    d.text = QString::fromUtf8(d.utf8);
    return docs.emplace(name, std::move(d)).first->second;
}

// ---- The three parsers ------------------------------------------------------------------

void vellumParse(const QString &text)
{
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(text, html);
    MdDocument d = parseDocument(text, defs, html);
    benchmark::DoNotOptimize(d);
}

void cmarkParse(const QByteArray &utf8)
{
    cmark_node *root = cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    benchmark::DoNotOptimize(root);
    cmark_node_free(root);
}

void cmarkHtml(const QByteArray &utf8)
{
    cmark_node *root = cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    char *html = cmark_render_html(root, CMARK_OPT_DEFAULT);
    benchmark::DoNotOptimize(html);
    std::free(html);
    cmark_node_free(root);
}

int md4cNoBlock(MD_BLOCKTYPE, void *, void *) { return 0; }
int md4cNoSpan(MD_SPANTYPE, void *, void *) { return 0; }
int md4cText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE size, void *user)
{
    *static_cast<size_t *>(user) += size;
    return 0;
}

void md4cParse(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4cNoBlock;
    parser.leave_block = md4cNoBlock;
    parser.enter_span = md4cNoSpan;
    parser.leave_span = md4cNoSpan;
    parser.text = md4cText;
    size_t chars = 0;
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &chars);
    benchmark::DoNotOptimize(chars);
}

void md4cHtmlOut(const MD_CHAR *, MD_SIZE size, void *user) { *static_cast<size_t *>(user) += size; }

void md4cHtml(const QByteArray &utf8)
{
    size_t out = 0;
    md_html(utf8.constData(), MD_SIZE(utf8.size()), md4cHtmlOut, &out, MD_DIALECT_GITHUB, 0);
    benchmark::DoNotOptimize(out);
}

enum class Peer { vellum, cmark, cmarkHtml, md4c, md4cHtml };
const char *peerName(Peer p)
{
    switch (p) {
    case Peer::vellum: return "vellum";
    case Peer::cmark: return "cmark";
    case Peer::cmarkHtml: return "cmark+html";
    case Peer::md4c: return "md4c";
    case Peer::md4cHtml: return "md4c+html";
    }
    return "";
}

void runPeer(Peer p, const Doc &d)
{
    switch (p) {
    case Peer::vellum: vellumParse(d.text); break;
    case Peer::cmark: cmarkParse(d.utf8); break;
    case Peer::cmarkHtml: cmarkHtml(d.utf8); break;
    case Peer::md4c: md4cParse(d.utf8); break;
    case Peer::md4cHtml: md4cHtml(d.utf8); break;
    }
}

void BM_Parse(benchmark::State &state, std::string name, Peer p)
{
    const Doc &d = doc(name);
    const size_t peak = peakHeapDuring([&] { runPeer(p, d); });
    for (auto _ : state) runPeer(p, d);
    state.SetBytesProcessed(int64_t(state.iterations()) * d.utf8.size());
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peak_x_input"] = double(peak) / double(d.utf8.size());
}

// ---- Streaming --------------------------------------------------------------------------

// The streaming view's work after each arrival: segments from the cache, the definitions
// of the whole text, a parse of every segment not parsed before (or whose looked-up
// definitions changed); the growing last segment goes through an IncrementalDocument.
class StreamView {
public:
    void update(const QString &text)
    {
        const auto &html = MarkdownHtml::defaults();
        const QStringList segments = m_segments.update(text, html);
        const MarkdownDefinitions defs = m_collector.update(text, html);
        if (defs != m_defs) {
            const QSet<QString> changed = defs.changedKeys(m_defs);
            m_defs = defs;
            for (Segment &s : m_parsed)
                if (s.valid && s.lookups.intersects(changed)) s.valid = false;
        }
        m_parsed.resize(size_t(segments.size()));
        for (qsizetype k = 0; k < segments.size(); ++k) {
            Segment &s = m_parsed[size_t(k)];
            const QString &t = segments[k];
            if (s.valid && (s.text.constData() == t.constData() && s.text.size() == t.size())) continue;
            s.text = t;
            s.valid = true;
            if (k + 1 == segments.size()) {
                s.doc = m_tail.update(t, m_defs, html);
                s.lookups = m_tail.lookups();
            } else {
                s.lookups.clear();
                s.doc = parseDocument(t, m_defs.recording(&s.lookups), html);
            }
        }
    }
    qsizetype segments() const { return qsizetype(m_parsed.size()); }

private:
    struct Segment {
        QString text;
        MdDocument doc;
        QSet<QString> lookups;
        bool valid = false;
    };
    MarkdownSegmentCache m_segments;
    DefinitionCollector m_collector;
    IncrementalDocument m_tail;
    MarkdownDefinitions m_defs;
    std::vector<Segment> m_parsed;
};

// Prefixes of the reply after each of its lines.
std::vector<qsizetype> lineEnds(const QString &t)
{
    std::vector<qsizetype> ends;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == u'\n') ends.push_back(i + 1);
    if (ends.empty() || ends.back() != t.size()) ends.push_back(t.size());
    return ends;
}
std::vector<qsizetype> lineEnds(const QByteArray &t)
{
    std::vector<qsizetype> ends;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == '\n') ends.push_back(i + 1);
    if (ends.empty() || ends.back() != t.size()) ends.push_back(t.size());
    return ends;
}

void BM_StreamVellum(benchmark::State &state, std::string name)
{
    const Doc &d = doc(name);
    const auto ends = lineEnds(d.text);
    // What a finished stream holds (the view's segments, documents and caches), against the
    // document of the whole reply parsed once: work kept across updates must not pile up.
    {
        long long held = 0;
        peakHeapDuring([&] {
            StreamView view;
            for (qsizetype e : ends) view.update(d.text.left(e));
            held = g_inUse;
        });
        long long fresh = 0;
        peakHeapDuring([&] {
            const auto &html = MarkdownHtml::defaults();
            MdDocument once = parseDocument(d.text, MarkdownDefinitions::collect(d.text, html), html);
            fresh = g_inUse;
        });
        state.counters["held_KB"] = double(held) / 1024.0;
        state.counters["once_KB"] = double(fresh) / 1024.0;
    }
    double tailSum = 0;
    int tailCount = 0;
    for (auto _ : state) {
        StreamView view;
        QString text;
        qsizetype from = 0;
        for (qsizetype e : ends) {
            text += QStringView(d.text).mid(from, e - from);
            from = e;
            const auto t0 = std::chrono::steady_clock::now();
            view.update(text);
            const auto t1 = std::chrono::steady_clock::now();
            // The figure for one more line at about 100 KB: the last 5% of the reply.
            if (e * 20 >= d.text.size() * 19) {
                tailSum += std::chrono::duration<double, std::micro>(t1 - t0).count();
                ++tailCount;
            }
        }
        benchmark::DoNotOptimize(view.segments());
    }
    state.counters["lines"] = double(ends.size());
    state.counters["append_us_at_100KB"] = tailCount ? tailSum / tailCount : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * d.utf8.size());
}

void BM_StreamCmark(benchmark::State &state, std::string name)
{
    const Doc &d = doc(name);
    const auto ends = lineEnds(d.utf8);
    for (auto _ : state) {
        for (qsizetype e : ends) {
            cmark_node *root = cmark_parse_document(d.utf8.constData(), size_t(e), CMARK_OPT_DEFAULT);
            benchmark::DoNotOptimize(root);
            cmark_node_free(root);
        }
    }
    state.counters["lines"] = double(ends.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * d.utf8.size());
}

// ---- Summary ----------------------------------------------------------------------------

struct Row {
    double seconds = 0; // per iteration
    double bytesPerSecond = 0;
    std::map<std::string, double> counters;
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            Row row;
            row.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto &c : r.counters) row.counters[c.first] = c.second.value;
            auto bps = r.counters.find("bytes_per_second");
            if (bps != r.counters.end()) row.bytesPerSecond = bps->second.value;
            rows[r.benchmark_name()] = row;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Row> rows;
};

const char *kParseDocs[] = {"mixed-1mb.md", "mixed-10mb.md", "quotes-7mb.md", "nested-list-4mb.md"};
const char *kStreamDocs[] = {"reply-fence.md", "reply-list.md", "reply-definitions.md"};
const Peer kPeers[] = {Peer::vellum, Peer::cmark, Peer::md4c, Peer::cmarkHtml, Peer::md4cHtml};

std::string parseName(const std::string &doc, Peer p) { return "Parse/" + doc + "/" + peerName(p); }

void printSummary(const std::map<std::string, Row> &rows)
{
    std::printf("\n| document | vellum MB/s | cmark MB/s | md4c MB/s | vellum/cmark | md4c/vellum | vellum peak (x input) | cmark peak (x input) | md4c peak (x input) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const char *doc : kParseDocs) {
        auto get = [&](Peer p) -> const Row * {
            auto it = rows.find(parseName(doc, p));
            return it == rows.end() ? nullptr : &it->second;
        };
        const Row *v = get(Peer::vellum), *c = get(Peer::cmark), *m = get(Peer::md4c);
        if (!v || !c || !m) continue;
        auto mbs = [](const Row *r) { return r->bytesPerSecond / (1024.0 * 1024.0); };
        auto peak = [](const Row *r) { return r->counters.at("peak_MB"); };
        auto ratio = [](const Row *r) { return r->counters.at("peak_x_input"); };
        std::printf("| %s | %.1f | %.1f | %.1f | %.2f | %.2f | %.1f MB (%.2f) | %.1f MB (%.2f) | %.1f MB (%.2f) |\n", doc, mbs(v), mbs(c), mbs(m),
                    mbs(v) / mbs(c), mbs(m) / mbs(v), peak(v), ratio(v), peak(c), ratio(c), peak(m), ratio(m));
    }
    std::printf("\n| reply, line by line | lines | vellum total ms | cmark re-parse total ms | cmark / vellum | vellum per line at ~100 KB, us | held after the stream / one parse, KB |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const char *doc : kStreamDocs) {
        auto v = rows.find(std::string("Stream/") + doc + "/vellum"), c = rows.find(std::string("Stream/") + doc + "/cmark");
        if (v == rows.end() || c == rows.end()) continue;
        std::printf("| %s | %.0f | %.1f | %.1f | %.1f | %.1f | %.0f / %.0f |\n", doc, v->second.counters.at("lines"), v->second.seconds * 1e3,
                    c->second.seconds * 1e3, c->second.seconds / v->second.seconds, v->second.counters.at("append_us_at_100KB"),
                    v->second.counters.at("held_KB"), v->second.counters.at("once_KB"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const char *d : kParseDocs)
        for (Peer p : kPeers)
            benchmark::RegisterBenchmark(parseName(d, p).c_str(), BM_Parse, std::string(d), p)->Unit(benchmark::kMillisecond);
    for (const char *d : kStreamDocs) {
        benchmark::RegisterBenchmark((std::string("Stream/") + d + "/vellum").c_str(), BM_StreamVellum, std::string(d))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Stream/") + d + "/cmark").c_str(), BM_StreamCmark, std::string(d))->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.rows);
    benchmark::Shutdown();
    return 0;
}
