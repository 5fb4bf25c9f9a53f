#include "features/tallies/widgets/make_up_loss.h"

#include "core/utils/size_text.h"

#include "core/l10n/retranslate.h"
#include "core/sheet_grid/formula_bar.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "l10n/make_up_joins_texts.h"
#include "l10n/tally_details_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"

namespace {

const QChar kMinus(0x2212);

// The A1 name of a cell, or the value written with the settings' decimals.
QString refOr(const TallyEditorController& c, const QString& rowKey, const QString& column, std::optional<double> v) {
  if (const auto name = cellName(c, cellKey(rowKey, column))) return *name;
  return c.format().length(v.value_or(0));
}

// A chip of the details bar: it runs `onTap` when tapped and is drawn by `refresh` now and
// in every language.
void wireChip(TallyChip* chip, std::function<void()> onTap, std::function<void()> refresh) {
  QObject::connect(chip, &QToolButton::clicked, chip, [onTap] {
    if (onTap) onTap();
  });
  l10n::retranslate(chip, [refresh](const AppLocalizations&) { refresh(); });
}

}  // namespace

QString effectiveFormula(const TallyEditorController& c, int index) {
  const StringItem& row = c.sheet().items[index];
  const QString lengthRef = refOr(c, row.key, QStringLiteral("length"), row.length);
  const MakeUp m = TallyMath::makeUpOf(c.sheet(), row);
  if (m.deducts && m.loss != 0) return QLatin1Char('=') + lengthRef + kMinus + c.format().length(m.loss, 3);
  return QLatin1Char('=') + lengthRef;
}

std::optional<QString> workedOutFormula(const TallyEditorController& c, int index, const QString& column) {
  const TallySheet& sheet = c.sheet();
  const TallyCalc& calc = c.calc();
  if (index < 0 || index >= sheet.items.size() || index >= calc.rows.size()) return std::nullopt;
  const StringItem& row = sheet.items[index];
  const RowCalc& rc = calc.rows[index];
  if (column == QLatin1String("effectiveLength")) return effectiveFormula(c, index);
  if (column == QLatin1String("runningTotal")) {
    if (!rc.runningTotal) return std::nullopt;
    const bool effShown = c.layoutColumns().contains(QStringLiteral("effectiveLength"));
    const QString s =
        refOr(c, row.key, effShown ? QStringLiteral("effectiveLength") : QStringLiteral("length"), rc.effectiveLength);
    for (int k = index - 1; k >= 0; --k) {
      if (!calc.rows[k].runningTotal) continue;
      const QString p = refOr(c, sheet.items[k].key, QStringLiteral("runningTotal"), calc.rows[k].runningTotal);
      return QLatin1Char('=') + p + QLatin1Char('+') + s;
    }
    const double carried = TallyCalc::totalCarryOf(sheet.kind, calc.carry);
    if (carried > 0) return QLatin1Char('=') + c.format().length(carried) + QLatin1Char('+') + s;
    return QLatin1Char('=') + s;
  }
  if (column == QLatin1String("depth")) {
    if (!rc.depth) return std::nullopt;
    const QString r = refOr(c, row.key, QStringLiteral("runningTotal"), rc.runningTotal);
    const double below = sheet.header.lengthBelow.value_or(0);
    if (below > 0) return QLatin1Char('=') + r + QLatin1Char('+') + c.format().length(below);
    return QLatin1Char('=') + r;
  }
  return std::nullopt;
}

MudChip::MudChip(std::optional<double> ppg, TallyFormat format, std::function<void()> onTap, QWidget* parent)
    : TallyChip(Kind::action, QStringLiteral("mud-chip"), parent), ppg_(ppg), format_(std::move(format)) {
  wireChip(this, std::move(onTap), [this] { _refresh(); });
}

void MudChip::setValue(std::optional<double> ppg) {
  ppg_ = ppg;
  _refresh();
}

void MudChip::_refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = tallyui::scheme();
  setToolTip(tallyDetailsTexts(l).tlyMudHelp());
  if (!ppg_) {
    setLook(TallyGlyph::add, cs.primary, tallyDetailsTexts(l).tlyMudNone(), cs.primary, 600);
    return;
  }
  setLook(
      TallyGlyph::drop, tallyui::muted(cs),
      tallyStringsTexts(l).tlyFieldMud() + QLatin1Char(' ') + format_.mud(ppg_) + QLatin1Char(' ') + format_.mudUnit(),
      QColor(), 600);
}

MakeUpChip::MakeUpChip(const TallyEditorController& c, std::function<void()> onTap, QWidget* parent)
    : TallyChip(Kind::action, QStringLiteral("make-up-chip"), parent), _c(c) {
  wireChip(this, std::move(onTap), [this] { refresh(); });
}

void MakeUpChip::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = tallyui::scheme();
  setToolTip(tallyDetailsTexts(l).tlyMakeUpHelp());
  const auto& spec = _c.sheet().spec;
  const TallyFormat& f = _c.format();
  if (!spec || !spec->makeUpLoss) {
    const bool fromSheet = spec && spec->catalogueId;
    setLook(TallyGlyph::add, cs.primary,
            fromSheet ? tallyDetailsTexts(l).tlyMakeUpNotInSheet() : tallyDetailsTexts(l).tlyMakeUpNone(), cs.primary,
            600);
    return;
  }
  // Each figure with its unit reads as one run, so a right-to-left line keeps "ft" and "in"
  // after their numbers.
  const QString length = SizeText::figure(f.lengthWithUnit(spec->makeUpLoss, 3));
  const QString text =
      f.lengthUnit() == QLatin1String("ft")
          ? makeUpJoinsTexts(l).tlyjMakeUpValueInches(
                tallyDetailsTexts(l).tlyMakeUpRow(), length,
                SizeText::figure(TallyFormat::fixed(*spec->makeUpLoss * 12, 2) + QStringLiteral(" in")))
          : makeUpJoinsTexts(l).tlyjMakeUpValue(tallyDetailsTexts(l).tlyMakeUpRow(), length);
  setLook(TallyGlyph::ruler, tallyui::muted(cs), text, QColor(), 600);
}

TolChip::TolChip(const TallyEditorController& c, std::function<void()> onTap, QWidget* parent)
    : TallyChip(Kind::action, QStringLiteral("tol-chip"), parent), _c(c) {
  wireChip(this, std::move(onTap), [this] { refresh(); });
}

void TolChip::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = tallyui::scheme();
  setToolTip(tallyDetailsTexts(l).tlyTolHelp());
  const QList<DepthNote>& notes = _c.sheet().notes;
  if (notes.isEmpty()) {
    setLook(TallyGlyph::add, cs.primary, tallyDetailsTexts(l).tlyTolNone(), cs.primary, 600);
    return;
  }
  QString text = notes.first().text + QLatin1Char(' ') + _c.format().lengthWithUnit(notes.first().depth);
  if (notes.size() > 1) text += QStringLiteral(" +") + QString::number(notes.size() - 1);
  setLook(TallyGlyph::flag, tallyui::muted(cs), text, QColor(), 600);
}
