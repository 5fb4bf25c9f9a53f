#pragma once

// The assistant's general tools: standing rules and preferences, a search of the documents
// folder, the image check and the locally kept history.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>

class AppToolsHost;

class RuleTools {
 public:
  // A rule the model adds steers every later prompt of the owner: it is short, the list
  // the model can grow is small, and the user sees each one in the chat.
  static constexpr int kMaxRuleLength = 200;
  static constexpr int kMaxRules = 20;
  static Json addUserRule(const Json& input, AppToolsHost* host);
  static Json listUserRules();
  static Json removeUserRule(const Json& input);
  static Json getUserPreference(const Json& input);
  static Json setUserPreference(const Json& input);
};

// The walk runs on the thread pool and stops at any of these; links are never followed.
struct FileSearchLimits {
  int depth = 8;
  int entries = 25000;
  std::chrono::milliseconds time{3000};
  int matches = 20;
};

class FileSearchTool {
 public:
  using Limits = FileSearchLimits;
  // Paths in the answer are relative to `root` (the documents folder unless a test gives one).
  static QCoro::Task<Json> run(Json input, QString root = {}, Limits limits = FileSearchLimits());
  // The same walk, on the calling thread (the benchmark and the thread-pool job use it).
  static Json walk(const QString& query, const QString& type, const QString& root, const Limits& limits);
};

class HistoryTools {
 public:
  static Json analyzeImage(const Json& input, bool chatHasImage);
  static Json getHistory(const Json& input);
};
