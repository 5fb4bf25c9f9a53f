// Markdown: the whole parse of any text, and the segment cache of a streamed reply fed the
// same text in pieces, which must give after every piece the segments a split of that
// prefix gives (and read no memory it has let go).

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
  dumpDocument(parseMarkdown(text, html));

  // Streamed: the reply grows piece by piece, the way the view receives it.
  const QString reply = text.left(4096);
  MarkdownSegmentCache cache;
  fuzz::Pieces pieces(b);
  for (qsizetype at = 0; at < reply.size();) {
    at = std::min(reply.size(), at + pieces.next(48));
    const QString prefix = reply.left(at);
    const QStringList segments = cache.update(prefix, html);
    fuzz::check(segments == splitStreamSegments(prefix, html), "segment cache differs from a split of the prefix");
    if (!segments.isEmpty()) {
      const MarkdownDefinitions definitions = MarkdownDefinitions::collect(prefix, html);
      dumpDocument(parseDocument(segments.last(), definitions, html));
    }
  }
  return 0;
}
