#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_panels.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/editor_bars.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_style_sheet.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/widgets/make_up_loss.h"
#include "features/tallies/widgets/string_diagram.h"
#include "features/tallies/widgets/summary_tiles.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/format_ribbon_texts.h"
#include "l10n/grid_view_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_checks_texts.h"
#include "l10n/tally_details_texts.h"
#include "l10n/tally_editor_views_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace tallyui;

namespace {

// A line that scrolls sideways when its controls do not fit.
QScrollArea* sideways(QWidget* parent, QWidget* content, const QString& objectName) {
  auto* s = new QScrollArea(parent);
  s->setObjectName(objectName);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidgetResizable(true);
  s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  s->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
  content->setStyleSheet(QStringLiteral("background:transparent;"));
  s->setWidget(content);
  s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Room for the sideways scroll bar as well, so that it never covers the chips.
  s->setFixedHeight(content->sizeHint().height() + 10 + s->horizontalScrollBar()->sizeHint().height());
  return s;
}

QPixmap glyphPixmap(TallyGlyph g, const QColor& c, int size, const QWidget* w) {
  return tallyPixmap(g, c, size, w ? w->devicePixelRatioF() : 1.0);
}

}  // namespace

// ---------------------------------------------------------------- details bar

DetailsBar::DetailsBar(TallyEditorController& c, Actions actions, QWidget* parent)
    : QFrame(parent), _c(c), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("detailsBar"));
  setCursor(Qt::PointingHandCursor);
  auto* flow = new FlowLayout(this, 8);
  flow->setContentsMargins(12, 6, 12, 6);
  auto* head = new QWidget(this);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  icon_ = new QLabel(head);
  icon_->setObjectName(QStringLiteral("detailsKindIcon"));
  _text = new TallyElidedLabel(QStringLiteral("detailsText"), head);
  _text->setMaximumWidth(520);
  edit_ = new QLabel(head);
  row->addWidget(icon_);
  row->addWidget(_text);
  row->addWidget(edit_);
  flow->addWidget(head);
  const auto call = [](const std::function<void()>& f) {
    return [f] {
      if (f) f();
    };
  };
  mud_ = new MudChip(std::nullopt, _c.format(), call(_actions.mud), this);
  flow->addWidget(mud_);
  tol_ = new TolChip(_c, call(_actions.tops), this);
  flow->addWidget(tol_);
  if (_c.kind() == TallyKind::casing) {
    makeUp_ = new MakeUpChip(_c, call(_actions.makeUp), this);
    flow->addWidget(makeUp_);
  }
  tallyui::followSheet(this, _c, [this] { refresh(); });
}

QString DetailsBar::detailsText() const {
  const TallySheet& s = _c.sheet();
  QStringList parts;
  for (const QString& t : {s.header.title, s.header.well, s.header.rig})
    if (!t.trimmed().isEmpty()) parts << t.trimmed();
  if (s.spec && !s.spec->label.isEmpty()) parts << s.spec->label;
  return parts.join(QStringLiteral(" \u00B7 "));
}

void DetailsBar::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = scheme();
  // Every edit of the tally refreshes the bar: the style sheet and the icons are set again
  // only when their colours, the kind or the pixel ratio changed.
  const QColor back = ColorScheme::or_(cs.surfaceContainerLow, cs.surface),
               kindColor = TallyKindLabels::color(_c.kind(), cs);
  const QString look = QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(back.rgba())
                           .arg(kindColor.rgba())
                           .arg(muted(cs).rgba())
                           .arg(static_cast<int>(_c.kind()))
                           .arg(devicePixelRatioF());
  const bool redraw = look != drawnLook_;
  drawnLook_ = look;
  if (redraw) {
    setStyleSheet(QStringLiteral("QFrame#detailsBar{background:%1;}").arg(css(back)));
    icon_->setPixmap(glyphPixmap(TallyKindLabels::icon(_c.kind()), kindColor, 22, this));
  }
  const QString text = detailsText();
  // Each part keeps its own reading direction (a Latin well name in an Arabic view).
  QString isolated = text;
  if (!text.isEmpty()) {
    QStringList parts = text.split(QStringLiteral(" \u00B7 "));
    for (QString& part : parts) part = QChar(0x2068) + part + QChar(0x2069);
    isolated = parts.join(QStringLiteral(" \u00B7 "));
  }
  const QString shown = text.isEmpty() ? tallyDetailsTexts(l).tlyDetailsHint() : isolated;
  styleLabel(_text, 14, text.isEmpty() ? 400 : 700, text.isEmpty() ? cs.primary : cs.onSurface);
  _text->setFullText(shown);
  if (redraw) edit_->setPixmap(glyphPixmap(TallyGlyph::edit, muted(cs), 18, this));
  mud_->setValue(_c.sheet().header.mudWeight);
  tol_->refresh();
  if (makeUp_) makeUp_->refresh();
}

void DetailsBar::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _actions.details) _actions.details();
}

// ---------------------------------------------------------------- toolbar

EditorToolbar::EditorToolbar(ToolbarAction primary, QList<ToolbarAction> icons, QList<ToolbarAction> overflow,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("editorToolbar"));
  const ColorScheme& cs = scheme();
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* line = new QWidget(this);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(2);
  auto* main = new QPushButton(line);
  main->setObjectName(primary.key.isEmpty() ? QStringLiteral("toolbar-primary") : primary.key);
  main->setProperty("tonal", true);
  main->setIcon(tallyIcon(primary.glyph, ColorScheme::or_(cs.onSecondaryContainer, cs.onSurface), 18));
  main->setText(primary.label);
  main->setEnabled(static_cast<bool>(primary.action));
  if (primary.action) connect(main, &QPushButton::clicked, main, primary.action);
  row->addWidget(main);
  row->addSpacing(6);
  for (int i = 0; i < icons.size(); ++i) {
    const ToolbarAction& a = icons[i];
    auto* b =
        iconButton(line, a.key.isEmpty() ? QStringLiteral("toolbar-%1").arg(i) : a.key, a.glyph, cs.onSurface, a.label);
    b->setEnabled(static_cast<bool>(a.action));
    setGlyph(b, a.glyph, cs.onSurface);
    if (a.action) connect(b, &QToolButton::clicked, b, a.action);
    row->addWidget(b);
  }
  if (!overflow.isEmpty()) {
    auto* more = iconButton(line, QStringLiteral("toolbar-more"), TallyGlyph::more, cs.onSurface, QString());
    l10n::retranslate(more,
                      [more](const AppLocalizations& l) { more->setToolTip(tallyEditorViewsTexts(l).tlyShowMenu()); });
    menu_ = new QMenu(more);
    menu_->setObjectName(QStringLiteral("toolbar-menu"));
    for (const ToolbarAction& a : overflow) {
      QAction* act = menu_->addAction(tallyIcon(a.glyph, cs.onSurface, 18), a.label);
      act->setObjectName(a.key);
      act->setEnabled(static_cast<bool>(a.action));
      if (a.action) connect(act, &QAction::triggered, act, a.action);
    }
    QPointer<QMenu> menu = menu_;
    connect(more, &QToolButton::clicked, more, [menu, more] {
      if (!menu) return;
      if (menu->isVisible()) menu->close();
      else menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    row->addWidget(more);
  }
  row->addStretch(1);
  outer->addWidget(sideways(this, line, QStringLiteral("toolbarScroll")));
}

// ---------------------------------------------------------------- selection bar

SelectionBar::SelectionBar(TallyEditorController& c, Actions actions, QWidget* parent)
    : QFrame(parent), _c(c), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("selectionBar"));
  _build();
  connect(&_c, &ChangeNotifier::changed, this, &SelectionBar::refresh);
  l10n::retranslate(this, [this](const AppLocalizations&) { _build(); });
}

void SelectionBar::setActions(Actions actions) {
  _actions = std::move(actions);
  _build();
}

void SelectionBar::_build() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = scheme();
  const QColor fill = ColorScheme::or_(cs.secondaryContainer, cs.secondary);
  const QColor ink = ColorScheme::or_(cs.onSecondaryContainer, cs.onSurface);
  setStyleSheet(QStringLiteral("QFrame#selectionBar{background:%1;border-top-left-radius:16px;"
                               "border-top-right-radius:16px;}")
                    .arg(css(fill)));
  // The old controls leave the tree now and are deleted later: one of them may be the
  // button whose click led here.
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
  delete layout();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 6, 6, 6);
  row->setSpacing(2);
  auto* close =
      iconButton(this, QStringLiteral("selection-close"), TallyGlyph::close, ink, gridViewTexts(l).gridClose());
  connect(close, &QToolButton::clicked, this, [this] { _c.clearSelection(); });
  row->addWidget(close);
  count_ = label(this, QStringLiteral("selection-count"), 14, 700, ink);
  row->addWidget(count_);
  if (_actions.edit) {
    auto* edit = iconButton(this, QStringLiteral("selection-edit"), TallyGlyph::edit, ink,
                            assistantChatTexts(l).assistantEdit());
    connect(edit, &QToolButton::clicked, this, [this] {
      if (_actions.edit) _actions.edit();
    });
    row->addWidget(edit);
  }
  // The rest scrolls, laid out from the end: the first entry sits at the far end.
  auto* list = new QWidget(this);
  auto* line = new QHBoxLayout(list);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  line->addStretch(1);
  struct Entry {
    QString key;
    TallyGlyph glyph;
    QString tip;
    QColor color;
    std::function<void()> action;
  };
  auto status = [this](ItemStatus s) {
    return [this, s] {
      if (_actions.setStatus) _actions.setStatus(s);
    };
  };
  QList<Entry> fromEnd = {
      {QStringLiteral("selection-delete"), TallyGlyph::trash, gridViewTexts(l).gridDelete(), cs.error, _actions.remove},
      {QStringLiteral("selection-duplicate"), TallyGlyph::copy, talliesHomeTexts(l).tlyDuplicate(), ink,
       [this] {
         const QStringList chosen = _c.selected();
         _c.rowEdits().duplicateItems(QSet<QString>(chosen.begin(), chosen.end()));
       }},
      {QStringLiteral("selection-laidDown"), ItemStatusLabels::icon(ItemStatus::laidDown),
       talliesHomeTexts(l).tlyStatusLaidDown(), ItemStatusLabels::color(ItemStatus::laidDown, cs),
       status(ItemStatus::laidDown)},
      {QStringLiteral("selection-rejected"), ItemStatusLabels::icon(ItemStatus::rejected),
       talliesHomeTexts(l).tlyStatusRejected(), ItemStatusLabels::color(ItemStatus::rejected, cs),
       status(ItemStatus::rejected)},
      {QStringLiteral("selection-spare"), ItemStatusLabels::icon(ItemStatus::spare),
       talliesHomeTexts(l).tlyStatusSpare(), ItemStatusLabels::color(ItemStatus::spare, cs), status(ItemStatus::spare)},
      {QStringLiteral("selection-inString"), ItemStatusLabels::icon(ItemStatus::inString),
       talliesHomeTexts(l).tlyStatusInString(), ItemStatusLabels::color(ItemStatus::inString, cs),
       status(ItemStatus::inString)},
      {QStringLiteral("selection-all"), TallyGlyph::selectAll, tallyStringsTexts(l).tlySelectAll(), ink,
       [this] { _c.selectAll(); }},
      {QStringLiteral("selection-down"), TallyGlyph::moveDown, talliesHomeTexts(l).tlyMoveDown(), ink,
       _actions.moveDown},
      {QStringLiteral("selection-up"), TallyGlyph::moveUp, talliesHomeTexts(l).tlyMoveUp(), ink, _actions.moveUp},
  };
  if (_actions.addBelow)
    fromEnd << Entry{QStringLiteral("selection-addBelow"), TallyGlyph::add, talliesHomeTexts(l).tlyAddBelow(), ink,
                     _actions.addBelow};
  if (_actions.addAbove)
    fromEnd << Entry{QStringLiteral("selection-addAbove"), TallyGlyph::add, talliesHomeTexts(l).tlyAddAbove(), ink,
                     _actions.addAbove};
  for (int i = static_cast<int>(fromEnd.size()) - 1; i >= 0; --i) {
    const Entry& e = fromEnd[i];
    auto* b = iconButton(list, e.key, e.glyph, e.color, e.tip);
    const auto action = e.action;
    connect(b, &QToolButton::clicked, b, [action] {
      if (action) action();
    });
    line->addWidget(b);
  }
  list_ = list;
  auto* scroll = sideways(this, list, QStringLiteral("selection-actions"));
  row->addWidget(scroll, 1);
  refresh();
}

void SelectionBar::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  if (count_) count_->setText(talliesHomeTexts(l).tlySelected(_c.selected().size()));
}

// ---------------------------------------------------------------- tool bar

const QList<ItemType>& AddToolBar::tools() {
  static const QList<ItemType> t{ItemType::bit,       ItemType::drillCollar, ItemType::stringStab,
                                 ItemType::crossover, ItemType::hwdp,        ItemType::jar};
  return t;
}

AddToolBar::AddToolBar(std::function<void(ItemType)> addType, std::function<void()> import, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("addToolBar"));
  const ColorScheme& cs = scheme();
  setStyleSheet(
      QStringLiteral("QFrame#addToolBar{background:%1;}").arg(css(ColorScheme::or_(cs.surfaceContainer, cs.surface))));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* line = new QWidget(this);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  auto* imp = new QPushButton(line);
  imp->setObjectName(QStringLiteral("addTool-import"));
  imp->setProperty("outlined", true);
  imp->setIcon(tallyIcon(TallyGlyph::download, cs.primary, 18));
  imp->setStyleSheet(QStringLiteral("QPushButton{padding:6px 12px;border-radius:16px;}"));
  connect(imp, &QPushButton::clicked, imp, [import] {
    if (import) import();
  });
  row->addWidget(imp);
  QList<TallyChip*> chips;
  for (ItemType t : tools()) {
    auto* chip = new TallyChip(TallyChip::Kind::action, QStringLiteral("addTool-") + nameOf(t), line);
    connect(chip, &QToolButton::clicked, chip, [addType, t] {
      if (addType) addType(t);
    });
    row->addWidget(chip);
    chips << chip;
  }
  row->addStretch(1);
  outer->addWidget(sideways(this, line, QStringLiteral("addToolScroll")));
  l10n::retranslate(this, [imp, chips](const AppLocalizations& l) {
    imp->setText(talliesHomeTexts(l).tlyImport());
    for (int i = 0; i < chips.size(); ++i)
      chips[i]->setLook(ItemTypeLabels::icon(tools()[i]), scheme().primary, ItemTypeLabels::label(tools()[i], l));
  });
}

// ---------------------------------------------------------------- list tabs

ListTabs::ListTabs(TallyEditorController& c, Actions actions, QWidget* parent)
    : QWidget(parent), _c(c), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("listTabs"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* line = new QWidget(this);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(6);
  auto chip = [&](TallyChip::Kind kind, const QString& key) {
    auto* t = new TallyChip(kind, key, line);
    row->addWidget(t);
    return t;
  };
  spares_ = chip(TallyChip::Kind::choice, QStringLiteral("listTab-spares"));
  laidDown_ = chip(TallyChip::Kind::choice, QStringLiteral("listTab-laidDown"));
  files_ = chip(TallyChip::Kind::choice, QStringLiteral("listTab-files"));
  saved_ = chip(TallyChip::Kind::choice, QStringLiteral("listTab-saved"));
  auto* divider = new QFrame(line);
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedWidth(1);
  divider->setFixedHeight(24);
  setStyleColour(divider, "tint", ColorScheme::or_(scheme().outlineVariant, scheme().outline), 100);
  row->addWidget(divider);
  summary_ = chip(TallyChip::Kind::filter, QStringLiteral("listTab-summary"));
  _entry = chip(TallyChip::Kind::filter, QStringLiteral("listTab-entry"));
  ribbon_ = chip(TallyChip::Kind::filter, QStringLiteral("listTab-ribbon"));
  row->addStretch(1);
  outer->addWidget(sideways(this, line, QStringLiteral("listTabsScroll")));
  connect(spares_, &QToolButton::clicked, this, [this] { _c.panels().showSide(TallyList::spares); });
  connect(laidDown_, &QToolButton::clicked, this, [this] { _c.panels().showSide(TallyList::laidDown); });
  connect(files_, &QToolButton::clicked, this, [this] { _c.panels().showFiles(); });
  connect(saved_, &QToolButton::clicked, this, [this] { _c.panels().showSaved(); });
  connect(summary_, &QToolButton::clicked, this, [this] {
    if (_actions.toggleSummary) _actions.toggleSummary();
  });
  connect(_entry, &QToolButton::clicked, this, [this] {
    if (_actions.toggleEntryBar) _actions.toggleEntryBar();
  });
  connect(ribbon_, &QToolButton::clicked, this, [this] {
    if (_actions.toggleRibbon) _actions.toggleRibbon();
  });
  tallyui::followSheet(this, _c, [this] { refresh(); });
}

void ListTabs::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = scheme();
  const TallySettings& s = _c.settings();
  const QString dot = QStringLiteral(" \u00B7 ");
  int files = static_cast<int>(_c.sheet().files.size());
  for (const StringItem& r : _c.sheet().items) files += static_cast<int>(r.files.size());
  spares_->setLook(
      TallyGlyph::box, cs.primary,
      talliesHomeTexts(l).tlyListSpares() + dot + QString::number(_c.rowEdits().countIn(TallyList::spares)));
  spares_->setSelected(_c.panels().sideList() == TallyList::spares);
  laidDown_->setLook(
      TallyGlyph::arrowDown, cs.primary,
      talliesHomeTexts(l).tlyListLaidDown() + dot + QString::number(_c.rowEdits().countIn(TallyList::laidDown)));
  laidDown_->setSelected(_c.panels().sideList() == TallyList::laidDown);
  files_->setLook(TallyGlyph::folder, cs.primary, talliesHomeTexts(l).tlyFiles() + dot + QString::number(files));
  files_->setSelected(_c.panels().filesOpen());
  saved_->setLook(TallyGlyph::library, cs.primary, talliesHomeTexts(l).tlySavedChip());
  saved_->setSelected(_c.panels().savedOpen());
  summary_->setLook(std::nullopt, cs.primary, tallyStringsTexts(l).tlySummaryChip());
  summary_->setSelected(s.showSummary);
  summary_->setToolTip(s.showSummary ? talliesHomeTexts(l).tlyHideSummary() : talliesHomeTexts(l).tlyShowSummary());
  _entry->setLook(std::nullopt, cs.primary, talliesHomeTexts(l).tlyEntryBarChip());
  _entry->setSelected(s.showEntryBar);
  _entry->setToolTip(s.showEntryBar ? talliesHomeTexts(l).tlyHideEntryBar() : talliesHomeTexts(l).tlyShowEntryBar());
  ribbon_->setLook(std::nullopt, cs.primary, formatRibbonTexts(l).fmtRibbon());
  ribbon_->setSelected(s.showRibbon.value_or(false));
  ribbon_->setToolTip(formatRibbonTexts(l).fmtRibbonHint());
}

// ---------------------------------------------------------------- stand size

StandSizeField::StandSizeField(int size, std::function<void(int)> changed, QWidget* parent)
    : QWidget(parent), _changed(std::move(changed)) {
  setObjectName(QStringLiteral("standSizeField"));
  const ColorScheme& cs = scheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* name = label(this, QStringLiteral("standSize-label"), 14, 500);
  row->addWidget(name, 1);
  minus_ = iconButton(this, QStringLiteral("standSize-minus"), TallyGlyph::remove, cs.primary, QString());
  value_ = label(this, QStringLiteral("standSize-value"), 22, 800);
  value_->setMinimumWidth(32);
  value_->setAlignment(Qt::AlignCenter);
  plus_ = iconButton(this, QStringLiteral("standSize-plus"), TallyGlyph::add, cs.primary, QString());
  for (QToolButton* b : {minus_, plus_}) {
    b->setStyleSheet(QStringLiteral("QToolButton { border-radius:18px; padding:6px; background:transparent; }"));
    setStyleColour(b, "rim", ColorScheme::or_(cs.outline, cs.onSurface), 100);
  }
  row->addWidget(minus_);
  row->addWidget(value_);
  row->addWidget(plus_);
  connect(minus_, &QToolButton::clicked, this, [this] {
    if (_changed) _changed(size_ - 1);
  });
  connect(plus_, &QToolButton::clicked, this, [this] {
    if (_changed) _changed(size_ + 1);
  });
  l10n::retranslate(this,
                    [name](const AppLocalizations& l) { name->setText(tallyDetailsTexts(l).tlyFieldStandSize()); });
  setSize(size);
}

void StandSizeField::setSize(int size) {
  size_ = size;
  value_->setText(QString::number(size));
  minus_->setEnabled(size > 1);
  plus_->setEnabled(size < 10);
  setGlyph(minus_, TallyGlyph::remove, scheme().primary);
  setGlyph(plus_, TallyGlyph::add, scheme().primary);
}

// ---------------------------------------------------------------- checks

QList<TallyCheck> consideredChecks(const QList<TallyCheck>& checks) {
  QList<TallyCheck> out;
  for (const TallyCheck& c : checks)
    if (c.kind != CheckKind::shortOfTarget) out << c;
  return out;
}

ChecksList::ChecksList(QList<TallyCheck> findings, TallyFormat format, QStringList numbers,
                       std::function<void(const TallyCheck&)> choose, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("checksList"));
  const AppLocalizations& l = l10n::stringsFor(parent);
  const ColorScheme& cs = scheme();
  const QColor amber = TallyColors::warning(cs.dark);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* title = label(this, QStringLiteral("checks-title"), 15, 700);
  title->setText(tallyChecksTexts(l).tlyChecksTitle());
  col->addWidget(title);
  for (int i = 0; i < findings.size(); ++i) {
    const TallyCheck f = findings[i];
    auto* line = new ClickFrame(this);
    line->setObjectName(QStringLiteral("check-%1").arg(i));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(line);
    icon->setPixmap(glyphPixmap(TallyGlyph::warning, amber, 18, this));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = label(line, QStringLiteral("check-text"), 13, 400);
    text->setWordWrap(true);
    text->setText(checkText(l, f, format, numbers));
    row->addWidget(text, 1);
    if (f.row) {
      line->setCursor(Qt::PointingHandCursor);
      connect(line, &ClickFrame::clicked, this, [choose, f] {
        if (choose) choose(f);
      });
    }
    col->addWidget(line);
  }
}

namespace {

// The list of findings as a bottom sheet; a chosen finding ends it.
class ChecksSheet : public DialogBody {
 public:
  using Result = int;
  ChecksSheet(QList<TallyCheck> findings, TallyFormat format, QStringList numbers) {
    setObjectName(QStringLiteral("checksSheet"));
    setPresentation(Presentation::bottomSheet);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    const QList<TallyCheck> list = findings;
    auto* body = new ChecksList(
        findings, std::move(format), std::move(numbers),
        [this, list](const TallyCheck& c) { finish(QVariant::fromValue(static_cast<int>(list.indexOf(c)))); }, this);
    scroll->setWidget(body);
    col->addWidget(scroll);
  }
};

QCoro::Task<void> openChecks(QPointer<QWidget> bar, QList<TallyCheck> findings, TallyFormat format, QStringList numbers,
                             std::function<void(const TallyCheck&)> onCheck) {
  auto shown = showDialog<ChecksSheet>(bar.data(), findings, format, numbers);
  const auto chosen = co_await shown;
  if (!bar || !chosen || *chosen < 0 || *chosen >= findings.size()) co_return;
  if (onCheck) onCheck(findings[*chosen]);
}

}  // namespace

ChecksBar::ChecksBar(TallyEditorController& c, std::function<void(const TallyCheck&)> onCheck, QWidget* parent)
    : QFrame(parent), _c(c), onCheck_(std::move(onCheck)) {
  setObjectName(QStringLiteral("checksBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(8);
  icon_ = new QLabel(this);
  _text = new TallyElidedLabel(QStringLiteral("checksBar-text"), this);
  chevron_ = new QLabel(this);
  row->addWidget(icon_);
  row->addWidget(_text, 1);
  row->addWidget(chevron_);
  tallyui::followSheet(this, _c, [this] { refresh(); });
}

QString ChecksBar::text() const { return _text->fullText(); }

void ChecksBar::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = scheme();
  const QList<TallyCheck> found = consideredChecks(_c.checks());
  const QColor tone = found.isEmpty() ? TallyColors::inString(cs.dark) : TallyColors::warning(cs.dark);
  const QString sheet = QStringLiteral("QFrame#checksBar{background:%1;}").arg(css(withAlpha(tone, 0.1)));
  if (sheet != styleSheet()) setStyleSheet(sheet);
  QString text;
  if (found.isEmpty()) text = tallyChecksTexts(l).tlyChecksNone();
  else if (found.size() == 1) text = checkText(l, found.first(), _c.format(), _c.numbers());
  else text = tallyChecksTexts(l).tlyChecksCount(found.size());
  icon_->setPixmap(glyphPixmap(found.isEmpty() ? TallyGlyph::verified : TallyGlyph::warning, tone, 18, this));
  styleLabel(_text, 13, 600, tone);
  _text->setFullText(text);
  chevron_->setVisible(!found.isEmpty());
  QPixmap chevron = glyphPixmap(TallyGlyph::chevron, tone, 18, this);
  if (layoutDirection() == Qt::RightToLeft) chevron = chevron.transformed(QTransform().scale(-1, 1));
  chevron_->setPixmap(chevron);
  setCursor(found.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void ChecksBar::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  const QList<TallyCheck> found = consideredChecks(_c.checks());
  if (found.isEmpty()) return;
  startDetached(openChecks(QPointer<QWidget>(this), found, _c.format(), _c.numbers(), onCheck_),
                QStringLiteral("Tallies"));
}

// ---------------------------------------------------------------- summary panel

SummaryPanel::SummaryPanel(TallyEditorController& c, std::function<void(const TallyCheck&)> onCheck,
                           std::function<void()> onHide, QWidget* parent)
    : QFrame(parent), _c(c), onCheck_(std::move(onCheck)), onHide_(std::move(onHide)) {
  setObjectName(QStringLiteral("summaryPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("summaryPanelBody"));
  body_ = new QVBoxLayout(content);
  body_->setContentsMargins(12, 8, 12, 12);
  body_->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  tallyui::followSheet(this, _c, [this] { refresh(); });
}

void SummaryPanel::refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = scheme();
  QWidget* content = body_->parentWidget();
  setStyleSheet(QStringLiteral("QFrame#summaryPanel, QWidget#summaryPanelBody{background:%1;}")
                    .arg(css(ColorScheme::or_(cs.surfaceContainerLow, cs.surface))));
  clearLayout(body_);
  auto* head = new QHBoxLayout();
  head->addStretch(1);
  auto* hide = iconButton(content, QStringLiteral("summary-hide"), TallyGlyph::close, muted(cs),
                          talliesHomeTexts(l).tlyHideSummary());
  connect(hide, &QToolButton::clicked, this, [this] {
    if (onHide_) onHide_();
  });
  head->addWidget(hide);
  body_->addLayout(head);
  tiles_ = new SummaryTiles(sheetSummary(l, _c.kind(), _c.calc(), _c.format(), cs), true, content);
  body_->addWidget(tiles_);
  const QList<TallyCheck> found = consideredChecks(_c.checks());
  if (!found.isEmpty()) {
    body_->addWidget(new ChecksList(found, _c.format(), _c.numbers(), onCheck_, content));
  } else {
    auto* ok = new QWidget(content);
    ok->setObjectName(QStringLiteral("summary-noProblems"));
    auto* row = new QHBoxLayout(ok);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(ok);
    icon->setPixmap(glyphPixmap(TallyGlyph::verified, TallyColors::inString(cs.dark), 18, this));
    auto* text = label(ok, QStringLiteral("summary-noProblems-text"), 13, 600, TallyColors::inString(cs.dark));
    text->setText(tallyChecksTexts(l).tlyChecksNone());
    row->addWidget(icon);
    row->addWidget(text, 1);
    body_->addWidget(ok);
  }
  const QList<DepthNote>& notes = _c.sheet().notes;
  if (!notes.isEmpty()) {
    auto* title = label(content, QStringLiteral("summary-notesTitle"), 15, 700);
    title->setText(talliesHomeTexts(l).tlyDepthNotes());
    body_->addWidget(title);
    for (int i = 0; i < notes.size(); ++i) {
      auto* line = new QWidget(content);
      line->setObjectName(QStringLiteral("depthNote-%1").arg(i));
      auto* row = new QHBoxLayout(line);
      row->setContentsMargins(0, 0, 0, 0);
      auto* pin = new QLabel(line);
      pin->setPixmap(glyphPixmap(TallyGlyph::pin, cs.primary, 18, this));
      row->addWidget(pin, 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(0);
      auto* name = label(line, QStringLiteral("depthNote-text"), 13, 600);
      name->setText(notes[i].text);
      auto* depth = label(line, QStringLiteral("depthNote-depth"), 12, 400, muted(cs));
      depth->setText(_c.format().length(notes[i].depth) + QLatin1Char(' ') + _c.format().lengthUnit());
      texts->addWidget(name);
      texts->addWidget(depth);
      row->addLayout(texts, 1);
      auto* remove = iconButton(line, QStringLiteral("depthNote-delete"), TallyGlyph::close, muted(cs),
                                gridViewTexts(l).gridDelete());
      connect(remove, &QToolButton::clicked, this, [this, i] { _c.detailEdits().removeNote(i); });
      row->addWidget(remove);
      body_->addWidget(line);
    }
  }
  auto* drawing = label(content, QStringLiteral("summary-drawingTitle"), 15, 700);
  drawing->setText(tallyChecksTexts(l).tlyDiagram());
  body_->addWidget(drawing);
  body_->addWidget(new StringDiagram(diagramPartsOfSheet(_c.sheet(), _c.calc(), l, _c.format(), cs), content));
  body_->addStretch(1);
}
