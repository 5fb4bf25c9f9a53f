#include "core/widgets/number_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// ---- the input filter and the keyboard --------------------------------------

struct FilterCase {
  const char16_t* typed;
  bool fractions, integer, isSigned;
  const char16_t* kept;
};

class NumberInputFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NumberInputFilterTable, KeepsOnlyTheFieldsCharacters) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(NumberInputFilter::filter(QString::fromUtf16(c.typed), c.fractions, c.integer, c.isSigned),
            QString::fromUtf16(c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberInputFilterTable,
    ::testing::Values(
        FilterCase{u"12.5,3", false, false, false, u"12.5,3"},
        FilterCase{u"12.5,3", false, true, false, u"1253"},               // integer drops separators
        FilterCase{u"\u0661\u066B\u0662\u066C", false, false, false, u"\u0661\u066B\u0662\u066C"},
        FilterCase{u"\u0661\u066B\u0662\u066C", false, true, false, u"\u0661\u0662"},
        FilterCase{u"-5", false, false, false, u"5"},                      // no sign without signed/fractions
        FilterCase{u"-5", false, false, true, u"-5"},
        FilterCase{u"-4 1/2", true, false, false, u"-4 1/2"},              // fractions admit "-", "/" and space
        FilterCase{u"4 1/2", false, false, true, u"412"},
        FilterCase{u"12 ft", false, false, false, u"12"},
        FilterCase{u"\u0967\u0968", false, false, false, u"\u0967\u0968"},  // Devanagari digits are Nd
        FilterCase{u"\U0001D7CF\U0001D7D0x", false, false, false, u"\U0001D7CF\U0001D7D0"},  // beyond the BMP
        FilterCase{u"1e3+\u00BD\t", true, false, true, u"13"}));

TEST(NumberInputFilter, MovesTheCaretBackOverDroppedCharacters) {
  int pos = 4;  // after "1a2b"
  EXPECT_EQ(NumberInputFilter::filter(QStringLiteral("1a2b3"), false, false, false, &pos), QStringLiteral("123"));
  EXPECT_EQ(pos, 2);
  QString lone;
  lone.append(QChar(0xD800));
  lone.append(u'7');
  EXPECT_EQ(NumberInputFilter::filter(lone, false, false, false), QStringLiteral("7"));
}

TEST(NumberField, KeyboardFor) {
  EXPECT_EQ(NumberField::keyboardFor(true, false, false), KeyboardType::plainText());
  EXPECT_EQ(NumberField::keyboardFor(true, true, true), KeyboardType::plainText());
  EXPECT_EQ(NumberField::keyboardFor(false, false, false), KeyboardType::number(false, true));
  EXPECT_EQ(NumberField::keyboardFor(false, true, true), KeyboardType::number(true, false));
  EXPECT_EQ(NumberField::keyboardFor(false, false, true), KeyboardType::number(true, true));
}

// ---- the field, driven offscreen ---------------------------------------------

// A window holding the number field and a second entry to take the focus away.
struct Host {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  NumberField* field = nullptr;
  QLineEdit* other = nullptr;

  explicit Host(NumberFieldOptions options) {
    auto* layout = new QVBoxLayout(window.get());
    field = new NumberField(std::move(options), window.get());
    field->setObjectName(QStringLiteral("amountField"));
    other = new QLineEdit(window.get());
    other->setObjectName(QStringLiteral("otherField"));
    layout->addWidget(field);
    layout->addWidget(other);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
  }
  NumberField* find() const { return window->findChild<NumberField*>(QStringLiteral("amountField")); }
  void focusField() {
    field->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
  void focusOther() {
    other->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
};

NumberFieldOptions withValue(const QString& v) {
  NumberFieldOptions o;
  o.value = v;
  return o;
}

TEST(NumberField, TypingIsFilteredByTheOptions) {
  NumberFieldOptions o;
  o.integer = true;
  Host h(o);
  NumberField* f = h.find();
  ASSERT_NE(f, nullptr);
  h.focusField();
  QTest::keyClicks(f, QStringLiteral("1.2,3-"));
  EXPECT_EQ(f->text(), QStringLiteral("123"));
  EXPECT_EQ(f->controller()->text(), QStringLiteral("123"));

  NumberFieldOptions fr;
  fr.fractions = true;
  f->setOptions(fr);
  f->clear();
  QTest::keyClicks(f, QStringLiteral("-9 5/8\"x"));
  EXPECT_EQ(f->text(), QStringLiteral("-9 5/8"));
  EXPECT_TRUE(f->inputMethodHints() == KeyboardType::plainText().hints());
}

TEST(NumberField, PasteIsFilteredToo) {
  Host h({});
  h.focusField();
  h.field->insert(QStringLiteral("12 abc,5 bbl"));  // the same path as a paste
  EXPECT_EQ(h.field->text(), QStringLiteral("12,5"));
  QApplication::clipboard()->setText(QStringLiteral("-3.75 ft"));
  h.field->clear();
  h.field->paste();
  EXPECT_EQ(h.field->text(), QStringLiteral("3.75"));
}

TEST(NumberField, EditsReachControllerAndCallbacks) {
  QStringList changes, submits;
  NumberFieldOptions o;
  o.onChanged = [&](const QString& t) { changes << t; };
  o.onSubmitted = [&](const QString& t) { submits << t; };
  Host h(o);
  h.focusField();
  QTest::keyClicks(h.field, QStringLiteral("4x2"));
  EXPECT_EQ(changes, (QStringList{QStringLiteral("4"), QStringLiteral("42")}));  // the dropped "x" is no change
  EXPECT_EQ(h.field->controller()->text(), QStringLiteral("42"));
  EXPECT_EQ(h.field->controller()->caret(), 2);
  QTest::keyClick(h.field, Qt::Key_Return);
  EXPECT_EQ(submits, QStringList{QStringLiteral("42")});
}

TEST(NumberField, OwnControllerIsSeededFromValue) {
  Host h(withValue(QStringLiteral("12.5")));
  EXPECT_TRUE(h.field->ownsController());
  EXPECT_EQ(h.field->text(), QStringLiteral("12.5"));
  Host empty({});
  EXPECT_EQ(empty.field->text(), QString());
}

TEST(NumberField, FocusedFieldKeepsTheSameNumberAsTyped) {
  Host h(withValue(QStringLiteral("1")));
  h.focusField();
  ASSERT_TRUE(h.field->hasFocus());
  h.field->clear();
  QTest::keyClicks(h.field, QStringLiteral("1.50"));

  h.field->setOptions(withValue(QStringLiteral("1.5")));
  EXPECT_EQ(h.field->text(), QStringLiteral("1.50"));

  h.field->setOptions(withValue(QStringLiteral("2")));
  EXPECT_EQ(h.field->text(), QStringLiteral("2"));
  EXPECT_EQ(h.field->cursorPosition(), 1);
  EXPECT_EQ(h.field->controller()->caret(), 1);
}

TEST(NumberField, FocusedFieldTakesANonNumberValue) {
  Host h(withValue(QStringLiteral("5")));
  h.focusField();
  h.field->setOptions(withValue(QString()));  // both are "no number": replaced, not kept
  EXPECT_EQ(h.field->text(), QString());
}

TEST(NumberField, UnfocusedFieldTakesAnyDifferentValue) {
  Host h(withValue(QString()));
  h.focusField();
  QTest::keyClicks(h.field, QStringLiteral("1.50"));
  h.focusOther();
  ASSERT_FALSE(h.field->hasFocus());
  h.field->setOptions(withValue(QStringLiteral("1.5")));
  EXPECT_EQ(h.field->text(), QStringLiteral("1.5"));
  EXPECT_EQ(h.field->cursorPosition(), 3);
}

TEST(NumberField, OptionsWithoutValueLeaveTheText) {
  Host h(withValue(QStringLiteral("7")));
  h.field->setOptions({});
  EXPECT_EQ(h.field->text(), QStringLiteral("7"));
}

TEST(NumberField, CallersControllerIsNeverRewrittenFromValue) {
  TextEditingController mine(QStringLiteral("3"));
  NumberFieldOptions o;
  o.controller = &mine;
  o.value = QStringLiteral("9");
  Host h(o);
  EXPECT_FALSE(h.field->ownsController());
  EXPECT_EQ(h.field->text(), QStringLiteral("3"));
  h.field->setOptions(o);
  EXPECT_EQ(mine.text(), QStringLiteral("3"));
  EXPECT_EQ(h.field->text(), QStringLiteral("3"));
}

TEST(NumberField, CallersControllerChangesShowWithAndWithoutFocus) {
  TextEditingController mine;
  NumberFieldOptions o;
  o.controller = &mine;
  Host h(o);

  h.focusField();
  mine.setText(QStringLiteral("1.25"));
  EXPECT_EQ(h.field->text(), QStringLiteral("1.25"));
  EXPECT_EQ(h.field->cursorPosition(), 4);

  h.focusOther();
  mine.setValue(QStringLiteral("abc 10"), 2);  // a program's text is shown as it stands
  EXPECT_EQ(h.field->text(), QStringLiteral("abc 10"));
  EXPECT_EQ(h.field->cursorPosition(), 2);

  h.focusField();
  h.field->end(false);
  QTest::keyClicks(h.field, QStringLiteral("5"));
  EXPECT_EQ(mine.text(), QStringLiteral("105"));  // the next keystroke filters the whole text
}

TEST(NumberField, SwitchingControllersDisposesOnlyTheFieldsOwn) {
  auto h = std::make_unique<Host>(withValue(QStringLiteral("4")));
  QPointer<TextEditingController> own = h->field->controller();
  ASSERT_TRUE(own);

  auto mine = std::make_unique<TextEditingController>(QStringLiteral("8"));
  NumberFieldOptions o;
  o.controller = mine.get();
  h->field->setOptions(o);
  EXPECT_TRUE(own.isNull());
  EXPECT_EQ(h->field->text(), QStringLiteral("8"));

  h->field->setOptions(withValue(QStringLiteral("6")));  // back to a controller of its own, from the value
  EXPECT_TRUE(h->field->ownsController());
  EXPECT_EQ(h->field->text(), QStringLiteral("6"));

  h->field->setOptions(o);
  h.reset();
  EXPECT_EQ(mine->text(), QStringLiteral("8"));  // the caller's controller outlives the field untouched
}

TEST(NumberField, ItsOwnControllerHandedBackStaysItsOwn) {
  Host h(withValue(QStringLiteral("3")));
  NumberFieldOptions o;
  o.controller = h.field->controller();
  h.field->setOptions(o);
  ASSERT_NE(h.field->controller(), nullptr);
  EXPECT_TRUE(h.field->ownsController());
  EXPECT_EQ(h.field->controller()->text(), QStringLiteral("3"));
}

TEST(NumberField, CallersControllerGoingFirstKeepsTheText) {
  auto mine = std::make_unique<TextEditingController>(QStringLiteral("2.5"));
  NumberFieldOptions o;
  o.controller = mine.get();
  Host h(o);
  mine.reset();
  EXPECT_TRUE(h.field->ownsController());
  EXPECT_EQ(h.field->text(), QStringLiteral("2.5"));
  h.focusField();
  QTest::keyClicks(h.field, QStringLiteral("5"));
  EXPECT_EQ(h.field->controller()->text(), QStringLiteral("2.55"));
}

TEST(NumberField, DisabledTakesNoInputAndValidatorReports) {
  NumberFieldOptions o;
  o.enabled = false;
  o.validator = [](const QString& t) -> std::optional<QString> {
    if (t.isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
  };
  Host h(o);
  QTest::keyClicks(h.field, QStringLiteral("12"));
  EXPECT_EQ(h.field->text(), QString());
  EXPECT_EQ(h.field->validate(), QStringLiteral("Required"));
  o.enabled = std::nullopt;
  h.field->setOptions(o);
  EXPECT_TRUE(h.field->isEnabled());
  h.focusField();
  QTest::keyClicks(h.field, QStringLiteral("12"));
  EXPECT_EQ(h.field->validate(), std::nullopt);
}

}  // namespace

TEST(NumberFieldController, AControllerListenerThatRewritesTheTextIsShown) {
  TextEditingController controller;
  // A listener that keeps at most four characters, as a unit-aware controller might.
  QObject::connect(&controller, &ChangeNotifier::changed, [&controller] {
    if (controller.text().size() > 4) controller.setText(controller.text().left(4));
  });
  NumberFieldOptions o;
  o.controller = &controller;
  Host host(o);
  host.focusField();
  QTest::keyClicks(host.field, "123456");
  EXPECT_EQ(controller.text(), QString("1234"));
  EXPECT_EQ(host.field->text(), QString("1234"));
}
