#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/sheet_tabs.h"

#include "core/l10n/retranslate.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "l10n/app_localizations_fwd.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
constexpr TallyList kLists[3] = {TallyList::tally, TallyList::spares, TallyList::laidDown};
}

SheetTabs::SheetTabs(TallyEditorController& c, QWidget* parent) : QWidget(parent), _c(c) {
  setObjectName(QStringLiteral("sheetTabs"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(2);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("sheetTab-") + nameOf(kLists[i]));
    b->setCursor(Qt::PointingHandCursor);
    const TallyList list = kLists[i];
    connect(b, &QToolButton::clicked, this, [this, list] { _c.setView(list); });
    row->addWidget(b);
    tabs_[i] = b;
  }
  row->addStretch(1);
  tallyui::followSheet(this, _c, [this] { refresh(); });
}

void SheetTabs::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = tallyui::scheme();
  for (int i = 0; i < 3; ++i) {
    const bool on = _c.shownList() == kLists[i];
    tabs_[i]->setText(listLabel(l, kLists[i], _c.kind()) + QStringLiteral(" \u00B7 ") +
                      QString::number(_c.rowEdits().countIn(kLists[i])));
    tabs_[i]->setStyleSheet(
        on ? QStringLiteral("QToolButton{background:%1;color:%2;font-weight:700;font-size:13px;border:none;"
                            "border-bottom:3px solid %2;padding:8px 14px;}")
                 .arg(tallyui::css(cs.surface), tallyui::css(cs.primary))
           : QStringLiteral("QToolButton{background:transparent;color:%1;font-size:13px;border:none;"
                            "border-bottom:3px solid transparent;padding:8px 14px;}")
                 .arg(tallyui::css(tallyui::muted(cs))));
  }
}
