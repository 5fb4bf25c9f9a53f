#include "core/sheet_grid/sheet_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "l10n/app_localizations.h"
#include "core/sheet_grid/sheet_cell_ops.h"

namespace {
// The text of the last copy in this app that took the row-number column: pasted in
// another grid of the app, its rows go back into the columns they came from.
QString& lastNumberedText() {
  static QString text;
  return text;
}
}  // namespace

namespace SheetClipboard {

void copy(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l10n, bool cut) {
  const CellClip clip = SheetCellOps::copyCells(s, hooks.shownText);
  lastNumberedText() = !clip.texts.empty() && clip.columns.value(0) == QLatin1String("number") ? clip.tsv() : QString();
  if (auto* cb = QGuiApplication::clipboard()) cb->setText(clip.tsv());
  if (cut) SheetCellOps::clearContents(s);
  int count = 0;
  for (const auto& r : clip.texts) count += static_cast<int>(r.size());
  if (hooks.say) hooks.say(l10n.fmtCopied(count));
}

void paste(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l10n, bool valuesOnly) {
  QString text;
  if (auto* cb = QGuiApplication::clipboard()) text = cb->text();
  auto say = [&](const QString& t) {
    if (hooks.say) hooks.say(t);
  };
  PasteResult r;
  if (s.clip() && (text.isEmpty() || text == s.clip()->tsv())) {
    const CellClip block = SheetCellOps::dataPart(*s.clip());
    r = SheetCellOps::pasteCells(s, block.texts, valuesOnly ? nullptr : &block);
  } else if (!text.trimmed().isEmpty()) {
    int dropped = 0;
    const int maxRows = static_cast<int>(std::min<long long>(s.rowKeys().size() + 1LL + kMaxPasteNewRows, 1 << 30));
    auto rows = SheetCellOps::splitPasteText(text, maxRows, &dropped);
    if (!lastNumberedText().isEmpty() && text == lastNumberedText())
      for (QStringList& row : rows)
        if (!row.isEmpty()) row.removeFirst();
    r = SheetCellOps::pasteCells(s, rows);
    r.rowsDropped += dropped;
  } else {
    say(l10n.fmtNothingToPaste());
    return;
  }
  if (r.rowsDropped > 0) say(pasteCappedNote(r.rowsDropped));
}

}  // namespace SheetClipboard
