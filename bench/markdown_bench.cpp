// Markdown parsing speed: a large mixed document, a 10 MB single line, and the re-parse of a
// streamed reply after one more line arrives (segments re-split from the tail, only new or
// changed segments parsed again, as the streaming view does).
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace vellum;

namespace {

QString mixedBlock(int i)
{
    return QStringLiteral(
               "## Section %1\n\n"
               "The **mud pump** ran at *120 spm* with `liner 6.5` and a [link](https://example.com/p_%1) plus ~~old~~ text &amp; more.\n"
               "A second line with _emphasis_, an autolink <https://example.com> and \\(x^2 + %1\\).\n\n"
               "- first item\n- second item with **bold**\n  - nested item [ref][r]\n- [x] done task\n\n"
               "1. one\n2. two\n3. three\n\n"
               "| Pump | SPM | Rate |\n|:--|--:|:-:|\n| A | 120 | 5.2 |\n| B | 118 | `x|y` |\n\n"
               "> Quote with *style*\n> and a second line\n\n"
               "```cpp\nint main() { return %1; }\n```\n\n"
               "<b>inline html</b> and <sup>2</sup> in a paragraph.\n\n")
        .arg(i);
}

QString mixedDocument(qsizetype minChars)
{
    QString doc;
    for (int i = 0; doc.size() < minChars; ++i) doc += mixedBlock(i);
    doc += QStringLiteral("[r]: https://example.com/ref\n");
    return doc;
}

void BM_ParseMixedDocument(benchmark::State &state)
{
    const QString doc = mixedDocument(qsizetype(state.range(0)));
    const auto &html = MarkdownHtml::defaults();
    for (auto _ : state) {
        const auto defs = MarkdownDefinitions::collect(doc, html);
        auto d = parseDocument(doc, defs, html);
        benchmark::DoNotOptimize(d);
    }
    // UTF-16 code units, counted as bytes of text for the MB/s figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_ParseMixedDocument)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The parse alone, with the definitions collected once beforehand.
void BM_ParseMixedDocumentOnly(benchmark::State &state)
{
    const QString doc = mixedDocument(qsizetype(state.range(0)));
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(doc, html);
    for (auto _ : state) {
        auto d = parseDocument(doc, defs, html);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_ParseMixedDocumentOnly)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseLongLine(benchmark::State &state)
{
    const QString line = QString(QStringLiteral("word *em* `c` [l](u) <b>b</b> &amp; x_y ")).repeated(10 * 1024 * 1024 / 42);
    const auto &html = MarkdownHtml::defaults();
    for (auto _ : state) {
        auto d = parseDocument(line, MarkdownDefinitions::empty(), html);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * line.size());
}
BENCHMARK(BM_ParseLongLine)->Unit(benchmark::kMillisecond);

// A streamed reply of about 100 KB gets one more line: the cache re-splits its tail and only
// segments not parsed before are parsed.
void BM_StreamAppendOneLine(benchmark::State &state)
{
    const auto &html = MarkdownHtml::defaults();
    const QString reply = mixedDocument(100 * 1024);
    MarkdownSegmentCache cache;
    QHash<QString, MdDocument> parsed;
    auto render = [&](const QString &text) {
        const auto defs = MarkdownDefinitions::collect(text, html);
        for (const QString &s : cache.update(text, html))
            if (!parsed.contains(s)) parsed.insert(s, parseDocument(s, defs, html));
    };
    render(reply);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString before = reply + QStringLiteral("Streaming tail line %1 with **bold** text\n").arg(n).repeated(1);
        render(before);
        const QString after = before + QStringLiteral("one more line with *style* and `code`\n");
        ++n;
        state.ResumeTiming();
        render(after);
    }
}
BENCHMARK(BM_StreamAppendOneLine)->Unit(benchmark::kMicrosecond);

// The same append parsed whole, for comparison.
void BM_StreamAppendFullReparse(benchmark::State &state)
{
    const auto &html = MarkdownHtml::defaults();
    const QString reply = mixedDocument(100 * 1024) + QStringLiteral("one more line with *style* and `code`\n");
    for (auto _ : state) {
        const auto defs = MarkdownDefinitions::collect(reply, html);
        auto d = parseDocument(reply, defs, html);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_StreamAppendFullReparse)->Unit(benchmark::kMicrosecond);

} // namespace
