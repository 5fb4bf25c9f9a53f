#include "core/widgets/number_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/field_marks.h"
#include "fakes/screen_shots.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// ---- the input filter and the keyboard --------------------------------------

// An edit from `before` to `after` on a field with the given options: taken, or refused
// whole and why.
struct EditCase {
  const char16_t* before;
  const char16_t* after;
  bool fractions, integer, isSigned;
  NumberEntryRefusal refused;
};

class NumberInputFilterTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(NumberInputFilterTable, TakesAnEditWholeOrNotAtAll) {
  const EditCase& c = GetParam();
  EXPECT_EQ(NumberInputFilter::refusal(QString::fromUtf16(c.before), QString::fromUtf16(c.after), c.fractions,
                                       c.integer, c.isSigned, NumberField::kMaxLength),
            c.refused)
      << QString::fromUtf16(c.after).toStdString();
}

constexpr auto kTaken = NumberEntryRefusal::none;
constexpr auto kCharacters = NumberEntryRefusal::characters;
constexpr auto kLength = NumberEntryRefusal::length;

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberInputFilterTable,
    ::testing::Values(
        EditCase{u"", u"12.5,3", false, false, false, kTaken},
        EditCase{u"", u"\u0661\u066B\u0662\u066C", false, false, false, kTaken},  // Arabic-Indic digits and separators
        EditCase{u"", u"\u0967\u0968", false, false, false, kTaken},              // Devanagari digits are digits too
        EditCase{u"", u"\U0001D7CF\U0001D7D0", false, false, false, kTaken},      // beyond the BMP
        EditCase{u"", u"-4 1/2", true, false, false, kTaken},                     // fractions admit "-", "/" and space
        EditCase{u"", u"-5", false, false, true, kTaken},
        // What used to be stripped into another number is refused whole.
        EditCase{u"", u"abc9.x4", false, false, false, kCharacters},  // not 9.4
        EditCase{u"", u"1e3", false, false, false, kCharacters},      // not 13
        EditCase{u"", u"1e400", false, false, false, kCharacters},    // not 1400
        EditCase{u"", u"12.5", false, true, false, kCharacters},      // integer: no separators
        // Without signed or fractions one leading minus goes in, to be refused as a negative
        // figure; no other minus does.
        EditCase{u"", u"-5", false, false, false, kTaken}, EditCase{u"", u"\u22125", false, false, false, kTaken},
        EditCase{u"", u"5-", false, false, false, kCharacters},
        EditCase{u"-5", u"--5", false, false, false, kCharacters},
        EditCase{u"", u"4 1/2", false, false, true, kCharacters},  // not 412
        EditCase{u"", u"12 ft", false, false, false, kCharacters},
        EditCase{u"", u"1e3+\u00BD\t", true, false, true, kCharacters},
        EditCase{u"",
                 u"\xD800"
                 u"7",
                 false, false, false, kCharacters},  // a lone surrogate half is no digit
        EditCase{u"12", u"12x", false, false, false, kCharacters},
        // A text the program put there may lose what the field does not take, never gain more.
        EditCase{u"abc 10", u"abc 105", false, false, false, kTaken},
        EditCase{u"abc 10", u"ab 10", false, false, false, kTaken},
        EditCase{u"abc 10", u"abcd 10", false, false, false, kCharacters},
        // The field's length: an edit may not take the text past 64 characters...
        EditCase{u"", u"1234567890123456789012345678901234567890123456789012345678901234", false, false, false, kTaken},
        EditCase{u"", u"12345678901234567890123456789012345678901234567890123456789012345", false, false, false,
                 kLength},
        // ... but a longer text the program put there may be shortened.
        EditCase{u"123456789012345678901234567890123456789012345678901234567890123456789",
                 u"12345678901234567890123456789012345678901234567890123456789012345678", false, false, false,
                 kTaken}));

TEST(NumberInputFilter, FollowsItsLineEditAndItsMaximum) {
  QLineEdit edit;
  auto* filter = NumberField::formatterFor(false, true, false, &edit);
  edit.setValidator(filter);
  edit.insert(QStringLiteral("12"));
  EXPECT_EQ(edit.text(), QStringLiteral("12"));
  edit.insert(QStringLiteral("3 joints"));  // refused whole, not "123"
  EXPECT_EQ(edit.text(), QStringLiteral("12"));
  EXPECT_EQ(filter->maxLength(), NumberField::kMaxLength);
  edit.setMaxLength(16);
  EXPECT_EQ(filter->maxLength(), 16);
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

// A paste that holds what the field does not take, or that is too long, leaves the field as
// it was and marks it until the next edit; nothing reaches the controller.
TEST(NumberField, PasteIsTakenWholeOrRefusedAndMarked) {
  QStringList changes;
  NumberFieldOptions o;
  o.value = QStringLiteral("7");
  o.onChanged = [&](const QString& t) { changes << t; };
  Host h(o);
  NumberField* f = h.find();
  h.focusField();
  QStringList refusals;
  QObject::connect(f, &NumberField::pasteRefused, f, [&](const QString& why) { refusals << why; });
  const QString huge(200000, QLatin1Char('9'));
  for (const QString& pasted : {QStringLiteral("abc9.x4"), QStringLiteral("1e3"), QStringLiteral("1e400"), huge}) {
    f->selectAll();
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("7")) << pasted.left(10).toStdString();
    EXPECT_EQ(f->controller()->text(), QStringLiteral("7"));
    EXPECT_TRUE(field_marks::isMarkedInvalid(f));
  }
  EXPECT_TRUE(changes.isEmpty());
  ASSERT_EQ(refusals.size(), 4);
  EXPECT_EQ(refusals[0],
            QString::fromUtf8("Not pasted: \u201C\u2068abc9.x4\u2069\u201D is not a number this field takes."));
  EXPECT_EQ(refusals[3], QStringLiteral("Not pasted: a number here takes at most 64 characters."));
  EXPECT_EQ(f->toolTip(), refusals[3]);
  EXPECT_EQ(f->refusal(), refusals[3]);

  // The next edit takes the mark away.
  f->end(false);
  QTest::keyClicks(f, QStringLiteral("5"));
  EXPECT_FALSE(field_marks::isMarkedInvalid(f));
  EXPECT_TRUE(f->refusal().isEmpty());
  EXPECT_EQ(changes, QStringList{QStringLiteral("75")});

  // A spreadsheet cell comes with its line end: the number goes in without it.
  f->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("  12.5\r\n"));
  QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f->text(), QStringLiteral("12.5"));
  EXPECT_EQ(f->controller()->text(), QStringLiteral("12.5"));
  EXPECT_FALSE(field_marks::isMarkedInvalid(f));
}

// The other ways in: the menu's Paste, a drop from elsewhere and a fill by the program.
TEST(NumberField, MenuDropAndFillAreTakenWholeOrRefused) {
  Host h(withValue(QStringLiteral("3")));
  NumberField* f = h.find();
  h.focusField();
  QApplication::clipboard()->setText(QStringLiteral("4 1/2"));
  f->selectAll();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), f->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(f, &menuEvent);
  QMenu* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
  EXPECT_EQ(f->text(), QStringLiteral("3"));  // "412" once
  EXPECT_TRUE(field_marks::isMarkedInvalid(f));

  // A drop goes to the widget the drag entered.
  QMimeData data;
  const QPoint at(f->width() - 4, 4);
  auto drop = [&](const QString& text) {
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f, &dropped);
  };
  drop(QStringLiteral("x8"));
  EXPECT_EQ(f->text(), QStringLiteral("3"));
  drop(QStringLiteral("8\n"));
  EXPECT_EQ(f->text(), QStringLiteral("38"));
  EXPECT_EQ(f->controller()->text(), QStringLiteral("38"));
  EXPECT_FALSE(field_marks::isMarkedInvalid(f));

  f->insert(QStringLiteral("9 bbl"));  // a fill by the program
  EXPECT_EQ(f->text(), QStringLiteral("38"));
  EXPECT_TRUE(field_marks::isMarkedInvalid(f));
  EXPECT_EQ(f->refusal(), QStringLiteral("Not taken: that is not a number this field takes."));
}

// A negative figure typed or pasted into a field whose figure cannot be negative is refused as
// the trip tank refuses a reading below empty: the text stays as typed, the field is marked
// with the reason while it stands (left or not), and the entry passes nothing on, as a field
// left blank; it never becomes 3, nor -3. A minus that cannot lead the figure is not taken and
// says why until the next edit. A field that takes a sign, or fractions, keeps its minus.
TEST(NumberField, ANegativeFigureWhereNoneCanBeIsRefusedAndPassesNothingOn) {
  const QString why = QStringLiteral("Not entered: this figure cannot be negative.");
  enum How { typed, pasted };
  const struct {
    bool isSigned, fractions;
    How how;
    const char16_t* before;  // the field's text, all of it selected unless `atEnd`
    bool atEnd;
    const char16_t* input;
    const char16_t* shown;  // what the field then shows
    const char16_t* entry;  // what reaches the controller and onChanged
    bool standing;          // the refusal stands once the field is left
    bool marked;            // marked before the field is left
  } cases[] = {
      {false, false, typed, u"", false, u"-3", u"-3", u"", true, true},
      {false, false, typed, u"", false, u"\u22123", u"\u22123", u"", true, true},  // a keyboard layout's minus
      {false, false, typed, u"", false, u"-", u"-", u"", true, true},
      {false, false, typed, u"12", true, u"-", u"12", u"12", false, true},  // not a leading sign: not taken
      {false, false, typed, u"", false, u"3", u"3", u"3", false, false},
      {false, false, pasted, u"12", false, u"-3.5", u"-3.5", u"", true, true},
      {false, false, pasted, u"12", false, u" -3\r\n", u"-3", u"", true, true},  // a spreadsheet cell's line end
      {false, false, pasted, u"12", true, u"-3", u"12", u"12", false, true},     // "12-3" is no figure
      {true, false, typed, u"", false, u"-3", u"-3", u"-3", false, false},
      {false, true, typed, u"", false, u"-1/2", u"-1/2", u"-1/2", false, false},
      {true, false, pasted, u"12", false, u"-3.5", u"-3.5", u"-3.5", false, false},
  };
  for (const auto& c : cases) {
    const std::string name = (c.how == typed ? "typed " : "pasted ") + QString::fromUtf16(c.input).toStdString();
    QStringList changes, refusals;
    NumberFieldOptions o;
    o.isSigned = c.isSigned;
    o.fractions = c.fractions;
    o.value = QString::fromUtf16(c.before);
    o.onChanged = [&](const QString& t) { changes << t; };
    Host h(o);
    QObject::connect(h.field, &NumberField::pasteRefused, h.field, [&](const QString& w) { refusals << w; });
    h.focusField();
    if (c.atEnd) h.field->end(false);
    else h.field->selectAll();
    if (c.how == typed) {
      for (const QChar ch : QString::fromUtf16(c.input)) {
        if (ch.unicode() < 128) QTest::keyClick(h.field, ch.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, h.field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    } else {
      QApplication::clipboard()->setText(QString::fromUtf16(c.input));
      QTest::keyClick(h.field, Qt::Key_V, Qt::ControlModifier);
    }
    const QString entry = QString::fromUtf16(c.entry);
    EXPECT_EQ(h.field->text(), QString::fromUtf16(c.shown)) << name;
    EXPECT_EQ(h.field->entered(), entry) << name;
    EXPECT_EQ(h.field->controller()->text(), entry) << name;
    EXPECT_EQ(h.field->controller()->shownText(), QString::fromUtf16(c.shown)) << name;
    EXPECT_EQ(changes.isEmpty() ? QString::fromUtf16(c.before) : changes.last(), entry) << name;
    EXPECT_EQ(field_marks::isMarkedInvalid(h.field), c.marked) << name;
    EXPECT_EQ(h.field->refusal(), c.marked ? why : QString()) << name;
    EXPECT_EQ(refusals, c.marked ? QStringList{why} : QStringList{}) << name;
    h.focusOther();
    EXPECT_EQ(field_marks::isMarkedInvalid(h.field), c.standing) << name;
    EXPECT_EQ(h.field->refusal(), c.standing ? why : QString()) << name;
  }
}

// The refused figure ends with the edit that takes its minus away, and with any text the
// program gives the controller (a cleared form); a caller's controller never holds the
// negative, and Return gives the entry.
TEST(NumberField, ARefusedNegativeEndsWithItsMinus) {
  TextEditingController controller;
  QStringList submits;
  NumberFieldOptions o;
  o.controller = &controller;
  o.onSubmitted = [&](const QString& t) { submits << t; };
  Host h(o);
  h.focusField();
  QTest::keyClicks(h.field, QStringLiteral("-30"));
  EXPECT_EQ(controller.text(), QString());
  EXPECT_TRUE(controller.holdsRefused());
  QTest::keyClick(h.field, Qt::Key_Return);
  EXPECT_EQ(submits, QStringList{QString()});
  QTest::keyClick(h.field, Qt::Key_Home);
  QTest::keyClick(h.field, Qt::Key_Delete);
  EXPECT_EQ(h.field->text(), QStringLiteral("30"));
  EXPECT_EQ(controller.text(), QStringLiteral("30"));
  EXPECT_FALSE(field_marks::isMarkedInvalid(h.field));

  QTest::keyClick(h.field, Qt::Key_Home);
  QTest::keyClick(h.field, Qt::Key_Minus);
  ASSERT_TRUE(field_marks::isMarkedInvalid(h.field));
  controller.clear();  // the value was already empty: the field still shows what it is given
  EXPECT_EQ(h.field->text(), QString());
  EXPECT_FALSE(field_marks::isMarkedInvalid(h.field));
  EXPECT_TRUE(h.field->refusal().isEmpty());
}

// Typing past the field's length, or a key the field cannot take, is refused without a mark.
TEST(NumberField, TypingIsCappedAndRefusedKeysLeaveNoMark) {
  Host h({});
  h.focusField();
  QTest::keyClicks(h.field, QString(70, QLatin1Char('9')) + QStringLiteral("x"));
  EXPECT_EQ(h.field->text(), QString(NumberField::kMaxLength, QLatin1Char('9')));
  EXPECT_FALSE(field_marks::isMarkedInvalid(h.field));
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
  QTest::keyClicks(h.field, QStringLiteral("5x"));
  EXPECT_EQ(mine.text(), QStringLiteral("abc 105"));  // kept as it stands: never stripped into 105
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

// A picture of a refused paste for a person to look at (KESTROVE_SHOTS=/folder): the field
// in a form row, marked, and beside it the tip that said why.
TEST(NumberFieldShots, ARefusedPasteMarksTheField) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS is not set";
  shots::capture(
      "number-field-paste-refused",
      [] {
        auto* form = new QWidget;
        form->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(form);
        column->setContentsMargins(16, 16, 16, 16);
        auto* label = new QLabel(QStringLiteral("SIDPP (psi)"), form);
        NumberFieldOptions o;
        o.value = QStringLiteral("420");
        auto* field = new NumberField(o, form);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
        column->addStretch(1);
        QTimer::singleShot(0, field, [field] {
          field->setFocus();
          field->selectAll();
          field->pasteText(QStringLiteral("abc9.x4"));
          QTimer::singleShot(0, field, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
              if (QLatin1String(w->metaObject()->className()) != QLatin1String("QTipLabel")) continue;
              w->show();  // a tip fades in; the picture takes it as it ends
              const QString name = QStringLiteral("number-field-paste-refused-tip-%1-%2.png")
                                       .arg(QApplication::layoutDirection() == Qt::RightToLeft ? "ar" : "en",
                                            schemeInForce().dark ? "dark" : "light");
              w->grab().save(QDir(qEnvironmentVariable("KESTROVE_SHOTS")).filePath(name));
            }
          });
        });
        return form;
      },
      QSize(420, 140));
}
