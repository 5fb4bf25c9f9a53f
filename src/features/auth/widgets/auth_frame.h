#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class BackButton;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ProgressRing;

// The frame of the account screens: the brand gradient over the whole window, the mark,
// a card with the title, the subtitle and the screen's content, and the product's footer.
// The language button sits at the end of the top row; with `showBack`, a back button at
// the start pops the page's navigator.
class AuthScaffold : public QWidget {
  Q_OBJECT
 public:
  explicit AuthScaffold(bool showBack, QWidget* parent = nullptr);
  void setTitles(const QString& title, const QString& subtitle);
  // The card's column, under the subtitle.
  QVBoxLayout* content() const { return content_; }
  QWidget* card() const { return card_; }

  static constexpr quint32 kTop = 0xFF123D66;
  static constexpr quint32 kBottom = 0xFF082744;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyLook();
  BackButton* back_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* footer_ = nullptr;
  QVBoxLayout* content_ = nullptr;
};

// A filled entry field with its label above, a leading icon and an optional trailing
// button; the error text, when set, stands under it.
class AuthTextField : public QWidget {
  Q_OBJECT
 public:
  AuthTextField(const QString& objectName, const QString& icon, bool obscure, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& t);
  void setLabel(const QString& label);
  void setError(const QString& error);  // "" hides it
  QString error() const;
  // A trailing icon button (e.g. show/hide the password), owned by the field.
  QAction* addTrailing(const QString& icon);

 signals:
  void submitted();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyLook();
  QString icon_;
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* error_ = nullptr;
  QAction* lead_ = nullptr;
};

// The full-width filled button of the account screens; busy, it is disabled and shows a
// turning ring in place of its label.
class AuthPrimaryButton : public QPushButton {
  Q_OBJECT
 public:
  explicit AuthPrimaryButton(const QString& objectName, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyLook();
  QString label_;
  bool busy_ = false;
  ProgressRing* ring_ = nullptr;
};

// The white "continue with Google" button with the drawn four-colour mark.
class GoogleAuthButton : public QPushButton {
  Q_OBJECT
 public:
  explicit GoogleAuthButton(const QString& objectName, QWidget* parent = nullptr);
  void setLabel(const QString& label);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString label_;
};

// A line, a short text, a line.
class AuthDivider : public QWidget {
  Q_OBJECT
 public:
  explicit AuthDivider(QWidget* parent = nullptr);
  void setText(const QString& text);

 private:
  QLabel* text_ = nullptr;
};

// Paints the Google "G" into `rect`: four arcs of a ring whose stroke is a fifth of the
// width, and the blue bar from the centre to the end side.
class QPainter;
void paintGoogleMark(QPainter& p, const QRectF& rect);

// "One or more characters that are neither @ nor white space, @, such characters, a dot,
// and at least two such characters" over the whole text.
bool isEmailAddress(const QString& text);
