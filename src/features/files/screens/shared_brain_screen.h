#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The files of one share link: who shared them, what the link allows, and one card per
// file to view, download (not for "view") or add to the own store ("copy" only).
class SharedBrainScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SharedBrainScreen(QString token, QWidget* parent = nullptr);

  const QString& token() const { return token_; }
  const std::optional<Json>& share() const { return share_; }
  const QString& errorText() const { return error_; }
  bool busy() const { return busy_; }
  // "view" unless the share says "download" or "copy".
  QString permission() const;

  // The file actions; each runs alone while busy is set.
  void view(const Json& file);
  void download(const Json& file);
  void addToMine(const Json& file);

 signals:
  void changed();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> step(std::function<QCoro::Task<void>()> action);
  QCoro::Task<std::optional<QByteArray>> fetch(const Json& file);
  void rebuild();

  QString token_;
  std::optional<Json> share_;
  QString error_;
  bool busy_ = false;
  bool signedIn_ = false;
  QLabel* title_;
  QProgressBar* busyBar_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
};
