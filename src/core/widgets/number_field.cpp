#include "core/widgets/number_field.h"

#include "core/utils/number_parser.h"

#include <QShowEvent>
#include <algorithm>

// ---- TextEditingController -------------------------------------------------

TextEditingController::TextEditingController(QString text, QObject* parent)
    : ChangeNotifier(parent), text_(std::move(text)), caret_(static_cast<int>(text_.size())) {}

void TextEditingController::setText(const QString& text) { setValue(text, static_cast<int>(text.size())); }

void TextEditingController::setValue(const QString& text, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (text == text_ && caret == caret_) return;
  text_ = text;
  caret_ = caret;
  notifyChanged();
}

void TextEditingController::setCaret(int caret) { setValue(text_, caret); }

// ---- KeyboardType ----------------------------------------------------------

Qt::InputMethodHints KeyboardType::hints() const {
  if (text) return Qt::ImhNoPredictiveText;
  Qt::InputMethodHints h = Qt::ImhNoPredictiveText | Qt::ImhPreferNumbers;
  h |= decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly;
  return h;
}

// ---- NumberInputFilter -----------------------------------------------------

NumberInputFilter::NumberInputFilter(bool fractions, bool integer, bool isSigned, QObject* parent)
    : QValidator(parent), fractions_(fractions), integer_(integer), signed_(isSigned) {}

QString NumberInputFilter::filter(const QString& text, bool fractions, bool integer, bool isSigned, int* pos) {
  const auto allowed = [&](char32_t cp) {
    if (QChar::category(cp) == QChar::Number_DecimalDigit) return true;
    if (!integer && (cp == u'.' || cp == u',' || cp == 0x066B || cp == 0x066C)) return true;
    if ((isSigned || fractions) && cp == u'-') return true;
    if (fractions && (cp == u'/' || cp == u' ')) return true;
    return false;
  };
  QString out;
  out.reserve(text.size());
  int removedBeforePos = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = text[i];
    qsizetype len = 1;
    char32_t cp = c.unicode();
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(c, text[i + 1]);
      len = 2;
    } else if (c.isSurrogate()) {
      cp = 0xFFFD;  // a lone half of a pair is never a digit
    }
    if (allowed(cp)) {
      out.append(QStringView(text).mid(i, len));
    } else if (pos && i < *pos) {
      removedBeforePos += static_cast<int>(std::min<qsizetype>(len, *pos - i));
    }
    i += len;
  }
  if (pos) *pos = std::clamp(*pos - removedBeforePos, 0, static_cast<int>(out.size()));
  return out;
}

QValidator::State NumberInputFilter::validate(QString& input, int& pos) const {
  input = filter(input, fractions_, integer_, signed_, &pos);
  return Acceptable;
}

// ---- NumberField -----------------------------------------------------------

NumberField::NumberField(NumberFieldOptions options, QWidget* parent) : QLineEdit(parent), options_(std::move(options)) {
  connect(this, &QLineEdit::textEdited, this, &NumberField::pushEdit);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int) { pushCaret(); });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (options_.onSubmitted) options_.onSubmitted(text());
  });
  if (options_.controller) bindController(options_.controller);
  else adoptOwnController(options_.value.value_or(QString()));
  applyOptions();
}

NumberField::~NumberField() {
  // The caller's controller outlives us without our connections; ours goes with us.
  disconnect(changedConnection_);
  disconnect(destroyedConnection_);
  setValidator(nullptr);  // the filter goes with the members, before the line edit
}

void NumberField::setOptions(NumberFieldOptions options) {
  options_ = std::move(options);
  if (options_.controller && options_.controller == owned_.get()) options_.controller = nullptr;  // our own, handed back
  if (options_.controller) {
    if (controller_ != options_.controller) bindController(options_.controller);
    owned_.reset();
  } else if (!owned_) {
    adoptOwnController(options_.value.value_or(QString()));
  } else if (controller_ != owned_.get()) {
    bindController(owned_.get());
  }
  applyOptions();
  syncFromValue();
}

void NumberField::bindController(TextEditingController* controller) {
  disconnect(changedConnection_);
  disconnect(destroyedConnection_);
  controller_ = controller;
  changedConnection_ = connect(controller, &ChangeNotifier::changed, this, &NumberField::pullFromController);
  if (controller != owned_.get()) {
    // A caller's controller that goes away first must not leave us pointing at
    // nothing: keep the text under a controller of our own.
    destroyedConnection_ = connect(controller, &QObject::destroyed, this, [this] {
      const QString current = text();
      controller_ = nullptr;
      options_.controller = nullptr;
      adoptOwnController(current);
    });
  }
  pullFromController();
}

void NumberField::adoptOwnController(const QString& text) {
  owned_ = std::make_unique<TextEditingController>(text);
  bindController(owned_.get());
}

void NumberField::applyOptions() {
  if (!filter_ || filter_->fractions() != options_.fractions || filter_->integer() != options_.integer ||
      filter_->isSigned() != options_.isSigned) {
    std::unique_ptr<NumberInputFilter> next(formatterFor(options_.fractions, options_.integer, options_.isSigned));
    setValidator(next.get());  // before the old one goes
    filter_ = std::move(next);
  }
  setInputMethodHints(keyboardFor(options_.fractions, options_.integer, options_.isSigned).hints());
  const InputDecoration& d = options_.decoration;
  setPlaceholderText(d.hint.isEmpty() ? d.label : d.hint);
  setAccessibleName(d.label);
  setReadOnly(false);
  setEnabled(options_.enabled.value_or(true));
  if (options_.style) setFont(*options_.style);
  setAlignment(options_.alignment);
}

void NumberField::syncFromValue() {
  if (!ownsController() || !options_.value) return;
  const QString& value = *options_.value;
  if (value == controller_->text()) return;
  if (hasFocus()) {
    const auto wanted = NumberParser::parse(value);
    const auto shown = NumberParser::parse(controller_->text());
    if (wanted && shown && *wanted == *shown) return;  // leave what the user is typing
  }
  controller_->setText(value);
}

void NumberField::pullFromController() {
  if (pushing_ || !controller_) return;
  const QString& t = controller_->text();
  if (t != text()) setTextUnfiltered(t, controller_->caret());
  else if (cursorPosition() != controller_->caret()) setCursorPosition(controller_->caret());
}

void NumberField::setTextUnfiltered(const QString& text, int caret) {
  // A text set by the program is shown as it stands: the filter is for typing.
  applying_ = true;
  setValidator(nullptr);
  setText(text);
  setValidator(filter_.get());
  setCursorPosition(caret);
  applying_ = false;
}

void NumberField::pushEdit(const QString& text) {
  if (!controller_) return;
  const bool differs = text != controller_->text();
  pushing_ = true;
  controller_->setValue(text, cursorPosition());
  pushing_ = false;
  // A listener of the controller may have rewritten the text while the echo was held back.
  if (controller_ && controller_->text() != this->text()) pullFromController();
  if (differs && options_.onChanged) options_.onChanged(text);
}

void NumberField::pushCaret() {
  if (pushing_ || applying_ || !controller_ || text() != controller_->text()) return;
  pushing_ = true;
  controller_->setCaret(cursorPosition());
  pushing_ = false;
}

std::optional<QString> NumberField::validate() {
  errorText_ = options_.validator ? options_.validator(text()) : std::nullopt;
  setProperty("errorText", errorText_.value_or(QString()));
  return errorText_;
}

void NumberField::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  if (options_.autofocus && !autofocusDone_) {
    autofocusDone_ = true;
    setFocus(Qt::OtherFocusReason);
  }
}

NumberInputFilter* NumberField::formatterFor(bool fractions, bool integer, bool isSigned, QObject* parent) {
  return new NumberInputFilter(fractions, integer, isSigned, parent);
}

KeyboardType NumberField::keyboardFor(bool fractions, bool integer, bool isSigned) {
  if (fractions) return KeyboardType::plainText();
  return KeyboardType::number(isSigned, !integer);
}
