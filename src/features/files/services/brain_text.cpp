#include "features/files/services/brain_text.h"

#include "core/export/layout_sources.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// ---- normalisation (steps shared by every kind of file)

const QRegularExpression& blankRuns() {
  static const QRegularExpression re(QStringLiteral("[ \\t]+"));
  return re;
}
const QRegularExpression& blankLines() {
  static const QRegularExpression re(QStringLiteral("\\n\\s*\\n+"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

QString collapse(QString text) {
  text.replace(blankRuns(), QStringLiteral(" "));
  text.replace(blankLines(), QStringLiteral("\n"));
  return text;
}

QString finish(const QString& collapsed) {
  if (collapsed.size() > kBrainTextMax) return collapsed.left(kBrainTextMax);
  return collapsed.trimmed();
}

// Text files are decoded only as far as the text needs. Both patterns match white space
// only, so text up to its last non-blank character collapses the same alone as within
// the whole; the blank tail waits for what follows.
QString plainTextOf(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8);  // malformed sequences become U+FFFD
  QString out;
  QString pending;
  constexpr qsizetype kChunk = 64 * 1024;
  for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
    const QString raw =
        pending + QString(decode(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at))));
    qsizetype cut = raw.size();
    while (cut > 0 && raw[cut - 1].isSpace()) --cut;
    if (cut > 0) {
      out += collapse(raw.left(cut));
      pending = raw.mid(cut);
    } else {
      pending = raw;
    }
    // A long blank tail is collapsed as it stands: what follows can only join it, the same
    // as it would join the whole.
    if (pending.size() > 4096) pending = collapse(pending);
    if (out.size() > kBrainTextMax) return out.left(kBrainTextMax);
  }
  out += collapse(pending);
  return finish(out);
}

}  // namespace

QString layoutHtmlToPlain(const QString& html) {
  static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression cell(QStringLiteral("</(td|th)>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression block(QStringLiteral("</(tr|p|h\\d|li|div)>"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString s = html;
  s.replace(br, QStringLiteral(" "));
  s.replace(cell, QStringLiteral(" | "));
  s.replace(block, QStringLiteral("\n"));
  s.replace(tag, QString());
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  return s;
}

QString brainTextOf(const QString& name, const QByteArray& bytes) {
  const QString lower = name.toLower();
  try {
    auto office = [&](QString (*convert)(const QByteArray&)) {
      return finish(collapse(layoutHtmlToPlain(convert(bytes))));
    };
    if (lower.endsWith(QLatin1String(".xlsx"))) return office(&xlsxToLayoutHtml);
    if (lower.endsWith(QLatin1String(".docx"))) return office(&docxToLayoutHtml);
    if (lower.endsWith(QLatin1String(".pptx"))) return office(&pptxToLayoutHtml);
    static const char* const kText[] = {".csv", ".txt", ".md", ".json", ".log", ".xml", ".html"};
    for (const char* ext : kText)
      if (lower.endsWith(QLatin1String(ext))) return plainTextOf(bytes);
  } catch (...) {
  }
  return QString();
}
