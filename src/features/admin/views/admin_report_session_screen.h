#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

// One message of a reported conversation.
struct ReportBubble {
  QString role;  // "user", "step", else the assistant
  QString text;
  std::optional<QDateTime> at;
  bool reported = false;
  QString header() const;  // "User · 14:05:09", "Vessio · reported answer"
};
// The conversation of a report: its transcript, or its question and answer when it has none.
std::vector<ReportBubble> reportBubbles(const Json& report);
// "Feb 3, 2026 14:05 · windows · model · 3 steps · 1 attempts · 2.5 s".
QString reportFactsLine(const Json& report);

// One assistant report as the chat it came from ("Vessio session"); it only reads.
class AdminReportSessionScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminReportSessionScreen(QString reportId, QWidget* parent = nullptr);
  const QString& reportId() const { return reportId_; }
  bool isLoaded() const { return done_; }

 private:
  QCoro::Task<void> read();
  void rebuild();

  QString reportId_;
  bool done_ = false;
  QString error_;
  std::shared_ptr<const Json> report_;  // none: no such report
  QVBoxLayout* body_ = nullptr;
};
