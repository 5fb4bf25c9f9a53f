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
// on it). changed() fires on every change of text, caret or refused text.
//
// text() is the entry the field passes on. A refused entry (a negative figure typed where
// none can be) passes nothing on: text() is empty, as for a field left blank, while
// shownText() keeps what was typed for the field to show, marked. Any setText or setValue
// ends a refused entry.
class TextEditingController : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit TextEditingController(QString text = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  int caret() const { return caret_; }
  // What a field bound to the controller shows: the refused text while there is one, else text().
  const QString& shownText() const { return refused_ ? *refused_ : text_; }
  bool holdsRefused() const { return refused_.has_value(); }

  // Replaces the text and puts the caret after its last character.
  void setText(const QString& text);
  // Replaces text and caret together (the caret is clamped to the text).
  void setValue(const QString& text, int caret);
  // Moves the caret in the shown text.
  void setCaret(int caret);
  // Holds `shown` as a refused entry: text() becomes empty, shownText() is `shown`.
  void setRefused(const QString& shown, int caret);
  void clear() { setText(QString()); }

 private:
  QString text_;
  std::optional<QString> refused_;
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

// Why an entry is refused: a character outside the field's class, a text past the field's
// length, or a minus sign in a field whose figure cannot be negative.
enum class NumberEntryRefusal { none, characters, length, negative };

// The number field's rule for what may come in: decimal digits of any script; ".", ",",
// "٫", "٬" unless integer; "-" when signed or with fractions; "/" and the space with
// fractions. An edit that brings in any other character, or that lengthens the text past
// the field's length, is refused whole: nothing of it is kept, so a keystroke the field
// cannot take does nothing and a paste is never stripped into another number. A text the
// program put in the field is left as it stands; edits of it may remove what it holds
// but not add more of it.
//
// In a field whose figure cannot be negative (neither signed nor with fractions), one minus
// sign ("-", "−" or "–") leading the text is let in: the field keeps "-3" as typed and refuses
// it as a negative figure (isRefusedNegative), rather than dropping the sign and
// taking 3.
class NumberInputFilter : public QValidator {
  Q_OBJECT
 public:
  NumberInputFilter(bool fractions, bool integer, bool isSigned, QObject* parent = nullptr);

  // Whether the field takes this character.
  static bool takes(char32_t cp, bool fractions, bool integer, bool isSigned);
  // How many characters of the text the field does not take.
  static int outside(const QString& text, bool fractions, bool integer, bool isSigned);
  // Whether the edit from `before` to `after` is refused, and why.
  static NumberEntryRefusal refusal(const QString& before, const QString& after, bool fractions, bool integer,
                                    bool isSigned, int maxLength);
  // Whether the text leads with a minus sign in a field whose figure cannot be negative, the
  // rest being what the field takes: a negative figure the field shows as typed and refuses.
  static bool isRefusedNegative(const QString& text, bool fractions, bool integer, bool isSigned);

  // Judges each edit against the text the line edit held before it, and caps the text at
  // `maxLength` (and at the line edit's own maximum). A filter made by formatterFor with a
  // line edit as parent follows that line edit.
  void follow(QLineEdit* edit, int maxLength);
  State validate(QString& input, int& pos) const override;

  bool fractions() const { return fractions_; }
  bool integer() const { return integer_; }
  bool isSigned() const { return signed_; }
  int maxLength() const;

 private:
  bool fractions_;
  bool integer_;
  bool signed_;
  int maxLength_;
  QPointer<QLineEdit> edit_;
  QString before_;
  QMetaObject::Connection following_;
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
  // Every edit by the user that changes the entry; a refused negative passes the empty
  // text, as a field left blank.
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;                  // Return/Enter, with the entry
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
  // The longest text a number field takes from an edit.
  static constexpr int kMaxLength = 64;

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

  // The entry the field passes on: its text, or the empty text while it shows a negative
  // figure the user typed or pasted where none can be. Callers read this, not text(), for the
  // value. (A text the program put in the field is its own, and passes on as it stands.)
  QString entered() const;
  // Whether the field shows a negative figure it refused ("-3" typed into a mud weight).
  bool holdsRefusedNegative() const;

  // Runs the validator on the current text; the result is kept as errorText().
  std::optional<QString> validate();
  const std::optional<QString>& errorText() const { return errorText_; }

  static NumberInputFilter* formatterFor(bool fractions, bool integer, bool isSigned, QObject* parent = nullptr);
  static KeyboardType keyboardFor(bool fractions, bool integer, bool isSigned);

  // Puts a pasted, dropped or filled text in place of the selection, whole or not at all.
  // White space around it (the line end a spreadsheet cell is copied with) is left out.
  // A text the field does not take leaves the field as it was and marks it, saying why,
  // until the next edit. A negative figure where none can be goes in as typed, refused and
  // marked while it stands. Keyboard, menu, middle-button and drop pastes come here.
  bool pasteText(const QString& text);
  // The mark of the refusal that stands, if any: a refused paste's, or a refused negative's.
  const QString& refusal() const { return refusal_; }

 signals:
  // A paste, drop or fill was refused, a minus typed where the field cannot take it, or the
  // field came to show a negative figure it refuses; `why` is the text the mark shows.
  void pasteRefused(const QString& why);
  // The mark of a refusal is gone (the next edit; for a refused negative, the edit that takes
  // its minus away).
  void refusalCleared();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void bindController(TextEditingController* controller);
  void adoptOwnController(const QString& text);
  void applyOptions();
  void syncFromValue();
  void pullFromController();
  void pushEdit(const QString& text);
  void pushCaret();
  void setTextUnfiltered(const QString& text, int caret);
  NumberEntryRefusal judgePaste(const QString& piece) const;
  void refuse(NumberEntryRefusal why, const QString& text);
  void clearRefusal();
  // Marks the field while it shows a refused negative, and takes that mark away after.
  void followNegative();
  bool takesNoSign() const { return !options_.isSigned && !options_.fractions; }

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
  bool typing_ = false;  // a keystroke is being taken: its refusal is no paste's
  QString refusal_;      // the mark of the refusal that stands
  // The mark stands for a refused negative: it lasts while the text leads with its minus,
  // not only until the next edit (the digits typed after the minus).
  bool refusalLasts_ = false;
};
