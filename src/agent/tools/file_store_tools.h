#pragma once

// The tools over the user's file store and the chat's photos: my_files lists, searches,
// opens and saves stored files; extract_document_data reads photos of paper documents into
// tables once each; create_custom_tab hands the model's tab to the custom tabs service.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class WorkFileStore;
struct WorkFile;

// The newest picture attached to a message of the chat.
struct ChatImage {
  QString base64;
  QString mimeType;
};

class MyFilesTool {
 public:
  // A stored file above this is not opened into the chat, as an attachment above it is
  // refused: it would be held in memory whole.
  static constexpr qint64 kMaxOpenBytes = 20LL * 1024 * 1024;
  static constexpr int kListed = 50;
  static constexpr int kSearchHits = 6;

  static QCoro::Task<Json> run(Json input, WorkFileStore* work);
  // Lines "[name] snippet" of the store's best hits for a knowledge answer, at most 3000
  // characters; "" on any failure or after 3 s.
  static QCoro::Task<QString> storeContext(QString query);
  static constexpr std::chrono::seconds kContextWait{3};
};

// The image reader of the AI gateway, replaceable in tests.
struct DocumentReader {
  std::function<bool()> available;
  // Any document type but "table".
  std::function<QCoro::Task<Json>(QString base64, QString mimeType, QString documentType)> readKind;
  std::function<QCoro::Task<Json>(QString base64, QString mimeType, QString instruction)> readTable;

  // The gateway's reader unless a test set its own.
  static DocumentReader& instance();
  static void resetForTesting();
};

class DocumentDataTool {
 public:
  static constexpr std::chrono::seconds kTableWait{110};
  static constexpr std::chrono::seconds kKindWait{45};
  static constexpr int kPhotosPerCall = 4;

  static QCoro::Task<Json> run(Json input, WorkFileStore* work, std::optional<ChatImage> latestImage);
  // The photos a call reads, in the store's order.
  static QList<WorkFile> photosToRead(const WorkFileStore& work, const QString& fileName);
  static const QString& tablePrompt();
};
