#pragma once

#include "core/runtime/change_notifier.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <functional>
#include <memory>
#include <optional>

// The text and caret of one entry field, held outside the view so that a caller
// can read and set it while the field is open (the unit-aware controllers build
// on it). changed() fires on every change of text or caret.
class TextEditingController : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit TextEditingController(QString text = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  int caret() const { return caret_; }

  // Replaces the text and puts the caret after its last character.
  void setText(const QString& text);
  // Replaces text and caret together (the caret is clamped to the text).
  void setValue(const QString& text, int caret);
  void setCaret(int caret);
  void clear() { setText(QString()); }

 private:
  QString text_;
  int caret_ = 0;
};

// The on-screen keyboard a field asks for: the ordinary text keyboard, or the
// numeric one with an optional sign key and decimal key. On a desktop it becomes
// input-method hints.
struct KeyboardType {
  bool text = false;
  bool signedKey = false;
  bool decimal = false;

  static KeyboardType plainText() { return {true, false, false}; }
  static KeyboardType number(bool signedKey, bool decimal) { return {false, signedKey, decimal}; }
  Qt::InputMethodHints hints() const;
  bool operator==(const KeyboardType&) const = default;
};

// Drops every typed or pasted character outside the number field's class:
// decimal digits of any script; ".", ",", "٫", "٬" unless integer; "-" when
// signed or with fractions; "/" and the space with fractions.
class NumberInputFilter : public QValidator {
  Q_OBJECT
 public:
  NumberInputFilter(bool fractions, bool integer, bool isSigned, QObject* parent = nullptr);

  // The text with disallowed characters removed; `pos`, when given, is moved
  // back by the number of removed code units before it.
  static QString filter(const QString& text, bool fractions, bool integer, bool isSigned, int* pos = nullptr);

  State validate(QString& input, int& pos) const override;

  bool fractions() const { return fractions_; }
  bool integer() const { return integer_; }
  bool isSigned() const { return signed_; }

 private:
  bool fractions_;
  bool integer_;
  bool signed_;
};

struct InputDecoration {
  QString label;  // shown as the placeholder when there is no hint, and as the accessible name
  QString hint;
};

struct NumberFieldOptions {
  // The caller's text controller; the field never deletes it. When null the
  // field owns one, seeded from `value`.
  TextEditingController* controller = nullptr;
  // The text the caller wants shown (see NumberField::setOptions).
  std::optional<QString> value;
  InputDecoration decoration;
  std::function<void(const QString&)> onChanged;    // every edit by the user
  std::function<void(const QString&)> onSubmitted;  // Return/Enter
  std::function<std::optional<QString>(const QString&)> validator;  // error text or none
  bool isSigned = false;
  bool fractions = false;
  bool integer = false;
  std::optional<bool> enabled;  // none: enabled
  bool autofocus = false;
  std::optional<QFont> style;
  Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
};

// The one-line entry view for numbers. Focus is the widget's own keyboard focus:
// a caller that wants to move or watch it uses the widget itself.
class NumberField : public QLineEdit {
  Q_OBJECT
 public:
  explicit NumberField(NumberFieldOptions options = {}, QWidget* parent = nullptr);
  ~NumberField() override;

  // The caller rebuilt the field with new options:
  // - no controller given: the field keeps (or creates, from `value`) its own;
  //   a controller given: the field drops the one it owned and binds to it;
  // - with its own controller and a `value` that differs from the text, the text
  //   becomes `value` with the caret at the end — except while the field has
  //   focus and both read as the same number ("1.50" typed stays for "1.5").
  // A caller's controller is never rewritten from `value`.
  void setOptions(NumberFieldOptions options);
  const NumberFieldOptions& options() const { return options_; }

  TextEditingController* controller() const { return controller_; }
  bool ownsController() const { return owned_ && controller_ == owned_.get(); }

  // Runs the validator on the current text; the result is kept as errorText().
  std::optional<QString> validate();
  const std::optional<QString>& errorText() const { return errorText_; }

  static NumberInputFilter* formatterFor(bool fractions, bool integer, bool isSigned, QObject* parent = nullptr);
  static KeyboardType keyboardFor(bool fractions, bool integer, bool isSigned);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void bindController(TextEditingController* controller);
  void adoptOwnController(const QString& text);
  void applyOptions();
  void syncFromValue();
  void pullFromController();
  void pushEdit(const QString& text);
  void pushCaret();
  void setTextUnfiltered(const QString& text, int caret);

  NumberFieldOptions options_;
  QPointer<TextEditingController> controller_;
  // Ours to keep, unparented: released when the field takes a caller's controller or a
  // filter of another kind, and with the field.
  std::unique_ptr<TextEditingController> owned_;
  std::unique_ptr<NumberInputFilter> filter_;
  QMetaObject::Connection changedConnection_;
  QMetaObject::Connection destroyedConnection_;
  std::optional<QString> errorText_;
  bool pushing_ = false;   // our edit is going into the controller
  bool applying_ = false;  // the controller's text is coming into the view
  bool autofocusDone_ = false;
};
