#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// PDFs in the model's message history: document blocks, one size budget of Base64 data
// per request, large PDFs moved out of the request as uploaded file ids, and the page
// count. Every function works on copies; the given lists are never changed.
namespace PdfInput {
constexpr qint64 kBudget = 7864320;          // Base64 characters a request may carry
constexpr qint64 kUploadAbove = 3145728;     // inline documents longer than this are uploaded
constexpr int kPageCountClamp = 1000000000;  // larger page counts are read as this
// Title and Base64 data to a file id, or none.
using Uploader = std::function<QCoro::Task<std::optional<QString>>(QString title, QString base64)>;

Json block(const QString& title, const QString& base64);
Json withinLimit(const Json& messages);
QCoro::Task<Json> withUploads(Json messages, Uploader uploader);
QCoro::Task<Json> forModel(Json messages, Uploader uploader, bool inlineData);
// The names of the PDFs (name, Base64 length) that will not fit beside the photos.
QSet<QString> tooLargeToSend(const QList<std::pair<QString, qint64>>& pdfs, qint64 photoBase64);
int limitMegabytes();
// The page count of a PDF (0 when none is found), read in one pass over the bytes.
int pageCount(QByteArrayView pdf);
}  // namespace PdfInput

// The server-side sandbox's blocks in the history.
namespace SandboxRoute {
// Nesting deeper than this is not walked.
constexpr int kMaxDepth = 64;
// The "file_" ids in a "*_tool_result" block (not "tool_result"), each once, in order.
QStringList outputFileIds(const Json& block);
bool isServerBlock(const Json& block);
Json withoutServerBlocks(const Json& messages);
}  // namespace SandboxRoute
