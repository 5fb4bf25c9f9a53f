#pragma once

#include "core/utils/json_fwd.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What went wrong in an assistant turn, in short signal names and plain words; the user's
// short "no, that's wrong"; the opt-in to help improve the assistant; and the news that the
// user undid by hand what the assistant made.
class SchoolSignals {
 public:
  // The signal names a turn's trace shows, in a fixed order: "claim_unproven",
  // "differs_from_request", "screen_missed", "tool_shape", "value_unsourced",
  // "figure_no_source", "assumed_not_named", "estimate_wrong", "extra_files", "not_done".
  static QStringList ofTrace(const Json& trace, int filesDelivered = 0, int filesExpected = 0);
  // The turn's shortfall in plain words; "the user said it was not what they wanted" when
  // the trace says nothing.
  static QString shortfallOf(const Json& trace);
  // A short refusal at the start of the message ("no", "wrong", "لا", "нет", "不对" …); never
  // for a message longer than 200 characters.
  static bool isNo(const QString& message);

  static inline const QString kHelpImproveKey = QStringLiteral("vessio_help_improve");
  // The opt-in: true when never set; false when the store or the stored value cannot be
  // read, so that automatic reports never go out against a choice that could not be read.
  static bool helpImprove();
  static bool setHelpImprove(bool on);

  // Tells every listener of undone() the reason, after this call has returned (on the next
  // timer turn).
  static void undoneByUser(const QString& reason);
  // The broadcaster of undone reasons; lives for the process.
  static class UndoneSignals& undone();
};

class UndoneSignals : public QObject {
  Q_OBJECT
 signals:
  void undone(const QString& reason);

 private:
  friend class SchoolSignals;
  using QObject::QObject;
};
