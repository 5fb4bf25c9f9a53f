#pragma once

// A tool line of the chat as a small capsule: a status mark (a spinner while the step runs, a
// check once it is done, circular arrows when it is tried another way), the tool's icon and a
// label. An engine step carries a key that the catalogue turns into words; when the same
// line moves on to a new label, the old one fades out as the new one fades in.

#include "core/runtime/clock.h"
#include "features/assistant/agent_panel_port.h"

#include <QFrame>
#include <QString>
#include <optional>

class AppLocalizations;
class QLabel;
class QHBoxLayout;

namespace toolpill {

enum class Mark { running, retried, ownIcon, done };

inline const QString kStep = QStringLiteral("vessio_step");

// The label: an engine step's key in words ("On it! Understanding your request…" for a key
// it does not know), any other tool line's content as the service wrote it.
QString label(const AppLocalizations& l, const std::optional<QString>& tool, const QString& content);
// The Material icon of the tool, or of the step's key.
QString icon(const std::optional<QString>& tool, const QString& content);
Mark mark(const std::optional<QString>& tool, const QString& content, bool streaming);

}  // namespace toolpill

// A text that cross-fades to its next value in 200 ms (at once under reduced motion); it
// wraps, and is as high as the taller of the two texts while they fade.
class CrossFadeLabel : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFade{200};
  explicit CrossFadeLabel(QWidget* parent = nullptr);
  ~CrossFadeLabel() override;
  void setText(const QString& text, bool animate);
  const QString& text() const { return text_; }
  // The fading text while a fade runs, else empty, and how far the new text has come in.
  const QString& fadingText() const { return old_; }
  double progress() const { return progress_; }
  void setColor(const QColor& c);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void stopFade();
  QString text_, old_;
  QColor color_;
  double progress_ = 1;
  TimerId frame_ = 0, end_ = 0;
  std::chrono::milliseconds start_{0};
};

class ToolPill : public QFrame {
  Q_OBJECT
 public:
  explicit ToolPill(const ChatMessage& message, QWidget* parent = nullptr);
  // The same line with new content or a new state: the label cross-fades, mark and icon
  // change at once.
  void setMessage(const ChatMessage& message);
  QString text() const;
  toolpill::Mark shownMark() const { return mark_; }
  QString shownIcon() const { return icon_; }

 private:
  void showMark(toolpill::Mark mark);
  QHBoxLayout* row_ = nullptr;
  QWidget* markView_ = nullptr;
  QLabel* toolIcon_ = nullptr;
  CrossFadeLabel* label_ = nullptr;
  std::optional<toolpill::Mark> markShown_;
  toolpill::Mark mark_ = toolpill::Mark::done;
  QString icon_;
  QString content_;
  std::optional<QString> tool_;
};
