#pragma once

// An assistant reply that holds Markdown. The Markdown renderer is loaded on demand: until
// it is ready the reply shows as plain text without marks, then every reply on screen
// switches to the rendered form by itself. A failed load is tried again at the next build.

#include "vellum_view/view_style.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

class MarkdownReply : public QWidget {
  Q_OBJECT
 public:
  MarkdownReply(const QString& reply, bool streaming, const vellum::VellumTextStyle& base, QWidget* parent = nullptr);
  // The reply grew or changed.
  void setReply(const QString& reply, bool streaming);

  // The reply's markup as Markdown: warnings and highlights bold (warnings behind a warning
  // sign), next steps and a cut-off tag at the end gone, trailing white space trimmed.
  static QString fromReplyMarkup(const QString& text);
  // Bold, a heading, a list line, a table line, a fence, inline code or a link anywhere.
  static bool looksLikeMarkdown(const QString& text);

  // Starts loading the renderer unless a load is pending or done.
  static void preload();
  static bool rendererReady();
  // How the renderer unit is loaded: `done` gets an empty text on success, else the error.
  // The default installs the app's Markdown hooks. Tests swap it and reset the state.
  using Loader = std::function<void(std::function<void(QString error)> done)>;
  static void setLoader(Loader loader);
  static void resetForTests();
  // How many loads were started (tests see a failed load tried again).
  static int loadAttempts();

  bool showsRendered() const { return rendered_; }

 private:
  void rebuild();
  QString reply_;
  bool streaming_ = false;
  vellum::VellumTextStyle base_;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> view_;
  bool rendered_ = false;
};

// The Markdown text without marks, in blocks of one direction: what shows before the
// renderer is ready. Single "*" and "_", list marks and table bars stay.
class PlainReply : public QWidget {
  Q_OBJECT
 public:
  PlainReply(const QString& markdown, const vellum::VellumTextStyle& base, QWidget* parent = nullptr);
  void setMarkdown(const QString& markdown);
  static QString stripMarks(const QString& markdown);

 private:
  vellum::VellumTextStyle base_;
  QString shown_;
};

// The rendered reply: one Markdown view per block of one direction, tables through the
// app's table builder, links opened only after the user saw the address.
class MarkdownReplyView : public QWidget {
  Q_OBJECT
 public:
  MarkdownReplyView(const QString& markdown, bool streaming, const vellum::VellumTextStyle& base,
                    QWidget* parent = nullptr);
  void setMarkdown(const QString& markdown, bool streaming);
  int blockCount() const;

 private:
  vellum::VellumTextStyle base_;
  QList<QPointer<QWidget>> blocks_;
  QList<Qt::LayoutDirection> directions_;
};
