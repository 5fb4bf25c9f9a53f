// Markdown: the whole parse of any text, which must be the parse of the same text with its
// line ends (CR LF, CR) written as LF; and a streamed reply fed the same text in pieces, whose
// segment cache and incremental document must give after every piece what a split and a parse
// of that prefix give (and read no memory they have let go).

#include "fuzz_support.h"
#include "vellum/plusparse/ast.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const QByteArrayView b = fuzz::bytes(data, size);
  const QString text = fuzz::text(b);
  const MarkdownHtml& html = MarkdownHtml::defaults();
  const QString tree = dumpDocument(parseMarkdown(text, html));
  if (text.contains(QLatin1Char('\r'))) {
    QString lf = text;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    fuzz::check(dumpDocument(parseMarkdown(lf, html)) == tree, "line ends other than LF change the tree");
  }

  // Streamed: the reply grows piece by piece, the way the view receives it.
  const QString reply = text.left(4096);
  MarkdownSegmentCache cache;
  IncrementalDocument growing;
  fuzz::Pieces pieces(b);
  for (qsizetype at = 0; at < reply.size();) {
    at = std::min(reply.size(), at + pieces.next(48));
    const QString prefix = reply.left(at);
    const QStringList segments = cache.update(prefix, html);
    fuzz::check(segments == splitStreamSegments(prefix, html), "segment cache differs from a split of the prefix");
    if (!segments.isEmpty()) {
      const MarkdownDefinitions definitions = MarkdownDefinitions::collect(prefix, html);
      dumpDocument(parseDocument(segments.last(), definitions, html));
      fuzz::check(dumpDocument(growing.update(prefix, definitions, html)) ==
                      dumpDocument(parseDocument(prefix, definitions, html)),
                  "incremental document differs from a parse of the prefix");
    }
  }
  return 0;
}
