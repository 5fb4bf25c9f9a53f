/*
 * Shows one tank system's operation log as a list of painted rows and lets the user delete one
 * entry or clear them all. Data has one way in: _rebuild looks the system up by id in the
 * controller, resolves the mud type names and fills the model, and the delegate turns an entry
 * into texts through linesOf. Both sizeHint and paint work from those texts, so the two must agree
 * on which lines a row has. Deleting runs the other way: a click becomes deleteRequested, a
 * question is awaited, the controller is called, and the list is refilled when the controller
 * notifies.
 */
#include "features/mud_tanks/widgets/mud_tank_history_dialog.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/widgets/tank_icons.h"
#include "features/mud_tanks/widgets/tank_operation_dialog.h"
#include "l10n/mud_tank_operation_texts.h"
#include "l10n/mud_tanks_texts.h"
#include "l10n/mud_tank_dialogs_texts.h"
#include "l10n/mud_tank_history_texts.h"
#include "core/l10n/localization_scope.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The label is held as a function and not as finished text, so typeLabel can run it against the
// strings in force at the time of the call.
struct Visual {
  l10n::Text label;  // none for a type no entry can have
  TankIcon icon;
};

Visual visualOf(TankOpType t) {
  // There is no default case, so a compiler that checks enum switches can point out a type that is
  // left out here.
  switch (t) {
    case TankOpType::fill: return {l10n::text<&MudTankOperationTexts::mtoFill>, TankIcon::addCircle};
    case TankOpType::pump: return {l10n::text<&MudTankOperationTexts::mtoPump>, TankIcon::arrowUp};
    case TankOpType::dump: return {l10n::text<&MudTankOperationTexts::mtoDump>, TankIcon::bin};
    case TankOpType::transfer: return {l10n::text<&MudTankOperationTexts::mtoTransfer>, TankIcon::swap};
    case TankOpType::received: return {l10n::text<&MudTankOperationTexts::mtoReceived>, TankIcon::truck};
    case TankOpType::backload: return {l10n::text<&MudTankOperationTexts::mtoBackload>, TankIcon::replyAll};
    case TankOpType::propertiesUpdated:
      return {l10n::text<&MudTankHistoryTexts::mthPropertiesUpdated>, TankIcon::flask};
    case TankOpType::tankUpdated: return {l10n::text<&MudTankHistoryTexts::mthTankUpdated>, TankIcon::notePencil};
  }
  // The null label is a legal result: typeLabel tests for it and gives an empty string, and paint
  // takes only the icon from here.
  return {nullptr, TankIcon::history};
}

// The badge colour of a type.
QColor colorOf(TankOpType t, const ColorScheme& cs) {
  switch (t) {
    // Shade 300 is for a dark scheme and 700 for a light one. Besides the badge, paint uses this
    // colour for amounts that add volume.
    case TankOpType::fill: return cs.dark ? swatch(AppAccent::green, 300) : swatch(AppAccent::green, 700);
    case TankOpType::pump: return AppColorScheme::accent(cs, AppAccent::blue);
    case TankOpType::dump: return tankcolors::error(cs);
    case TankOpType::transfer: return AppColorScheme::accent(cs, AppAccent::purple);
    case TankOpType::received: return AppColorScheme::accent(cs, AppAccent::teal);
    case TankOpType::backload: return AppColorScheme::accent(cs, AppAccent::orange);
    case TankOpType::propertiesUpdated: return AppColorScheme::accent(cs, AppAccent::blueGrey);
    case TankOpType::tankUpdated: return AppColorScheme::accent(cs, AppAccent::orange);
  }
  return tankcolors::dimmed(cs);
}

// Swaps the arguments for UnitFormat::fixed, which takes the number of digits first.
QString historyFixed(double x, int d) { return UnitFormat::fixed(d, x); }

// Weight gets two decimals and viscosity none, so 9.5 and 45 read as "MW 9.50 ppg" and "VIS 45
// sec". Those two units are fixed parts of the text; only the volume goes through UnitText.
QString mudLine(const QString& label, const QString& typeName, double weight, double visc, double volumeAfter) {
  return label + QStringLiteral(": ") + typeName + QStringLiteral(" • MW ") + historyFixed(weight, 2) +
         QStringLiteral(" ppg • VIS ") + historyFixed(visc, 0) + QStringLiteral(" sec • ") +
         UnitText::api(QStringLiteral("bbl"), 2, volumeAfter);
}

// Pixel sizes shared by sizeHint, paint and deleteRect. A row's height and the places of its parts
// come from the same numbers, so a change here moves both together, which a literal in one method
// would not.
constexpr int kPad = 12;
constexpr int kBadge = 36;
constexpr int kButton = 32;
constexpr int kLine = 18;
constexpr int kTitle = 22;

// Works on a copy of the base font, so its family stays, but bold and italic are set in each call:
// leaving them out turns them off even when the base has them.
QFont historySized(const QFont& base, int px, bool bold = false, bool italic = false) {
  QFont f = base;
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

}  // namespace

// ---- the model ----

void TankHistoryModel::setEntries(QList<MudTankOperationEntry> entries, QStringList mudNames,
                                  QStringList targetMudNames) {
  // The three lists are read by the same row number, so they are swapped inside one reset; a view
  // told of the change halfway would pair an entry with another entry's names.
  beginResetModel();
  entries_ = std::move(entries);
  mudNames_ = std::move(mudNames);
  targetMudNames_ = std::move(targetMudNames);
  endResetModel();
}

// A valid parent is a row, and rows of a flat list have no children, hence 0.
int TankHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

QVariant TankHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const int r = index.row();
  switch (role) {
    // value() gives an empty string for a row past the end of the names. entry() has no such guard
    // and needs a row below rowCount().
    case MudNameRole: return mudNames_.value(r);
    case TargetMudNameRole: return targetMudNames_.value(r);
    case Qt::DisplayRole: return MudTankHistoryDialog::typeLabel(entries_[r].type);
    default: return {};
  }
}

// ---- the delegate ----

TankHistoryDelegate::Lines TankHistoryDelegate::linesOf(const MudTankOperationEntry& e, const QString& mudName,
                                                        const QString& targetMudName) {
  Lines l;
  l.title = MudTankHistoryDialog::typeLabel(e.type);
  // A volume event with a volume of zero gets no amount, so its title stands alone.
  if (e.isVolumeEvent() && e.volumeBbl > 0) {
    // Fill and received add; any other volume event gets the minus sign. That includes a transfer,
    // whose row is told from the source tank: moving 40 reads "−40.00 bbl".
    l.adds = e.type == TankOpType::fill || e.type == TankOpType::received;
    l.amount = (l.adds ? QStringLiteral("+") : QStringLiteral("\u2212")) + historyFixed(e.volumeBbl, 2) +
               QStringLiteral(" bbl");
  }
  const bool transfer = e.type == TankOpType::transfer;
  // A transfer without a target name falls back to the source name alone, with no arrow.
  l.tanks = transfer && e.targetTankName ? e.tankName + QStringLiteral(" → ") + *e.targetTankName : e.tankName;
  const AppLocalizations& tx = AppStrings::current();
  l.mud = mudLine(transfer ? mudTankHistoryTexts(tx).mthSource() : mudTankHistoryTexts(tx).mthTank(), mudName,
                  e.mudWeightPpg, e.viscosity, e.volumeAfterBbl);
  // Each target value is optional and is dereferenced below, so a single missing one drops the
  // whole line. It then stays empty, sizeHint reserves no room for it and paint skips it.
  if (transfer && e.targetTankName && e.targetMudWeightPpg && e.targetViscosity && e.targetVolumeAfterBbl)
    l.targetMud = mudLine(mudTankHistoryTexts(tx).mthTarget(), targetMudName, *e.targetMudWeightPpg, *e.targetViscosity,
                          *e.targetVolumeAfterBbl);
  if (e.note && !e.note->isEmpty()) l.note = *e.note;
  // The time is converted to the computer's local zone, so the same entry can show another hour on
  // a machine elsewhere.
  l.time = e.timestamp.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return l;
}

// Painting, clicking and the tooltip share this rectangle, so the button reacts where it is drawn.
// In a row from x = 0 that is 640 wide, right() is 639 and the button starts at 639 - 12 - 32 =
// 595; in a right-to-left layout visualRect mirrors it to x = 13.
QRect TankHistoryDelegate::deleteRect(const QStyleOptionViewItem& option) {
  const QRect r = option.rect;
  const QRect logical(r.right() - kPad - kButton, r.top() + kPad, kButton, kButton);
  return QStyle::visualRect(option.direction, r, logical);
}

QSize TankHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast needs a TankHistoryModel set directly on the view. With a proxy model in between it
  // gives null, and the default size is used.
  const auto* model = qobject_cast<const TankHistoryModel*>(index.model());
  if (!model) return QStyledItemDelegate::sizeHint(option, index);
  const Lines l = linesOf(model->entry(index.row()), index.data(TankHistoryModel::MudNameRole).toString(),
                          index.data(TankHistoryModel::TargetMudNameRole).toString());
  int lines = 3;  // tanks, mud, time
  if (!l.targetMud.isEmpty()) ++lines;
  if (!l.note.isEmpty()) ++lines;
  // With neither a target line nor a note this is 12 + 22 + 3 * 18 + 12 = 100. Each of the two
  // adds 18, up to 136. If the count fell behind what paint draws, the last line would run out of
  // the row.
  return QSize(option.rect.width(), kPad + kTitle + lines * kLine + kPad);
}

void TankHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const TankHistoryModel*>(index.model());
  if (!model) return;
  const MudTankOperationEntry& e = model->entry(index.row());
  const Lines l = linesOf(e, index.data(TankHistoryModel::MudNameRole).toString(),
                          index.data(TankHistoryModel::TargetMudNameRole).toString());
  const ColorScheme& cs = schemeInForce();
  const QRect r = option.rect;
  const Qt::LayoutDirection dir = option.direction;
  // Positions below are worked out as for left to right and mirrored within the row here, so the
  // layout is written only once.
  auto visual = [&](const QRect& logical) { return QStyle::visualRect(dir, r, logical); };
  // The view goes on using this painter after the row, so pen, brush, font and render hint are put
  // back at the end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The divider belongs to the top of a row and the first row has none, so three rows get two
  // lines.
  if (index.row() > 0) {
    p->setPen(QPen(ColorScheme::or_(cs.outlineVariant, tankcolors::outline(cs)), 1));
    p->drawLine(r.topLeft() + QPoint(kPad, 0), r.topRight() - QPoint(kPad, 0));
  }
  // The badge.
  const QColor tint = colorOf(e.type, cs);
  const QRect badge = visual(QRect(r.left() + kPad, r.top() + kPad, kBadge, kBadge));
  QColor fill = tint;
  fill.setAlphaF(0.16);
  p->setPen(Qt::NoPen);
  p->setBrush(fill);
  p->drawEllipse(badge);
  // An inset of 8 on each side of the 36 px badge leaves 20, the size asked of the pixmap.
  p->drawPixmap(badge.adjusted(8, 8, -8, -8), tankPixmap(visualOf(e.type).icon, tint, 20));

  // The texts.
  const int x = r.left() + kPad + kBadge + 12;
  // The texts start 60 px into the row. At a width of 640 they get 640 - 60 - 12 - 32 - 8 = 528,
  // which keeps them clear of the delete button.
  const int w = r.width() - (x - r.left()) - kPad - kButton - 8;
  int y = r.top() + kPad;
  // The texts are English: written left to right, standing at the row's start side.
  QTextOption textOption(QStyle::visualAlignment(dir, Qt::AlignLeading | Qt::AlignVCenter));
  // With the direction forced to left to right, Qt no longer flips the alignment itself, which is
  // why visualAlignment has already turned the leading side into a real left or right.
  textOption.setTextDirection(Qt::LeftToRight);
  textOption.setWrapMode(QTextOption::NoWrap);
  auto textAt = [&](const QRect& logical, const QString& text) {
    const QRect box = visual(logical);
    // The metrics follow the painter's current font, so setFont must come before the call that
    // draws with it, or the text is cut for the wrong size.
    const QString shown = p->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    p->drawText(QRectF(box), shown, textOption);
  };
  p->setFont(historySized(option.font, 14, true));
  p->setPen(tankcolors::ink(cs));
  // The title takes its own width plus 2 spare pixels, but at most the whole line. A 90 px title
  // in 528 px gets 92, and the amount starts at 100 with 428 left; a title filling the line leaves
  // the amount a width of 0 and not a negative one.
  const int titleWidth = std::min(w, p->fontMetrics().horizontalAdvance(l.title) + 2);
  textAt(QRect(x, y, titleWidth, kTitle), l.title);
  if (!l.amount.isEmpty()) {
    p->setPen(l.adds ? colorOf(TankOpType::fill, cs) : tankcolors::error(cs));
    textAt(QRect(x + titleWidth + 8, y, std::max(0, w - titleWidth - 8), kTitle), l.amount);
  }
  y += kTitle;
  p->setFont(historySized(option.font, 13));
  // Set again because the amount may have left its own colour in the pen.
  p->setPen(tankcolors::ink(cs));
  textAt(QRect(x, y, w, kLine), l.tanks);
  y += kLine;
  p->setFont(historySized(option.font, 12));
  p->setPen(tankcolors::dimmed(cs));
  textAt(QRect(x, y, w, kLine), l.mud);
  y += kLine;
  // y moves on only for a line that is drawn, in step with the count in sizeHint.
  if (!l.targetMud.isEmpty()) {
    textAt(QRect(x, y, w, kLine), l.targetMud);
    y += kLine;
  }
  if (!l.note.isEmpty()) {
    p->setFont(historySized(option.font, 11, false, true));
    textAt(QRect(x, y, w, kLine), l.note);
    y += kLine;
  }
  p->setFont(historySized(option.font, 11));
  textAt(QRect(x, y, w, kLine), l.time);

  // The delete button.
  const QRect del = deleteRect(option);
  // The state belongs to the whole row, so the tint shows wherever the pointer is on the row and
  // not just over the button.
  if (option.state & QStyle::State_MouseOver) {
    QColor hover = tankcolors::error(cs);
    hover.setAlphaF(0.10);
    p->setPen(Qt::NoPen);
    p->setBrush(hover);
    p->drawEllipse(del);
  }
  p->drawPixmap(del.adjusted(6, 6, -6, -6), tankPixmap(TankIcon::bin, tankcolors::dimmed(cs), 20));
  p->restore();
}

bool TankHistoryDelegate::editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    // Acts on the release of the left button within the button's rectangle. Returning true marks
    // the event as handled; everything else goes to the base class.
    if (m->button() == Qt::LeftButton && deleteRect(option).contains(m->position().toPoint())) {
      emit deleteRequested(index.row());
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(e, model, option, index);
}

bool TankHistoryDelegate::helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // Both the event position and option.rect are in the viewport's coordinates, so they compare
  // directly.
  if (e->type() == QEvent::ToolTip && deleteRect(option).contains(e->pos())) {
    QToolTip::showText(e->globalPos(), mudTankHistoryTexts(AppStrings::current()).mthDeleteEntry(), view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(e, view, option, index);
}

// ---- the dialog ----

QString MudTankHistoryDialog::typeLabel(TankOpType type) {
  const auto label = visualOf(type).label;
  return label ? label(AppStrings::current()) : QString();
}

QString MudTankHistoryDialog::mudTypeName(const MudTypeProvider& types, const QString& id) {
  // Searches from the front on each call, and the first type with the id wins.
  for (const auto& t : types.types())
    if (t.id == id) return t.name;
  return id.toUpper();
}

// The mud types are kept as a plain reference and must outlive the dialog. The controller is held
// in a QPointer, which turns null when the controller is destroyed, so its users test it first.
MudTankHistoryDialog::MudTankHistoryDialog(MudTankController& controller, MudTypeProvider& types, QString systemId)
    : TankDialogFrame(640, /*scrolls=*/false), controller_(&controller), types_(types), systemId_(std::move(systemId)) {
  setObjectName(QStringLiteral("tank_history_dialog"));
  const ColorScheme& cs = schemeInForce();

  auto* head = new QWidget(this);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* icon = new QLabel(head);
  icon->setPixmap(tankPixmap(TankIcon::history, cs.primary, 26));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  const AppLocalizations& tx = AppStrings::current();
  title_ = titleLabel(mudTankHistoryTexts(tx).mthTitle(), head);
  title_->setObjectName(QStringLiteral("history_title"));
  subtitle_ = hintLabel(QString(), head);
  subtitle_->setObjectName(QStringLiteral("history_subtitle"));
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  const QColor red = tankcolors::error(cs);
  clearAll_ = new QPushButton(tankIcon(TankIcon::sweep, red, 18), mudTankHistoryTexts(tx).mthClearAll(), head);
  clearAll_->setObjectName(QStringLiteral("history_clear_all"));
  clearAll_->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; padding: 6px 10px; font-weight: 600; }"));
  setStyleColour(clearAll_, "tone", red, 100);
  auto* close = new QToolButton(head);
  close->setObjectName(QStringLiteral("history_close"));
  close->setIcon(tankIcon(TankIcon::close, tankcolors::ink(cs), 20));
  close->setAutoRaise(true);
  close->setToolTip(mudTankDialogsTexts(tx).mtdClose());
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addLayout(titles, 1);
  row->addWidget(clearAll_, 0, Qt::AlignVCenter);
  row->addWidget(close, 0, Qt::AlignTop);
  header()->addWidget(head);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("history_problem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("font-size: 12px;"));
  setStyleColour(problem_, "tone", red, 100);
  problem_->hide();
  header()->addWidget(problem_);

  empty_ = new QWidget(content());
  empty_->setObjectName(QStringLiteral("history_empty"));
  auto* ev = new QVBoxLayout(empty_);
  ev->setContentsMargins(0, 24, 0, 24);
  ev->setSpacing(8);
  auto* inbox = new QLabel(empty_);
  inbox->setPixmap(tankPixmap(TankIcon::inbox, tankcolors::dimmed(cs), 40));
  inbox->setAlignment(Qt::AlignCenter);
  auto* none = new QLabel(mudTankHistoryTexts(tx).mthEmpty(), empty_);
  none->setAlignment(Qt::AlignCenter);
  none->setProperty("tone", "muted");
  ev->addWidget(inbox);
  ev->addWidget(none);
  body()->addWidget(empty_);

  model_ = new TankHistoryModel(this);
  list_ = new QListView(content());
  list_->setObjectName(QStringLiteral("history_list"));
  list_->setModel(model_);
  // setItemDelegate does not take ownership; the list as parent is what frees the delegate.
  auto* delegate = new TankHistoryDelegate(list_);
  list_->setItemDelegate(delegate);
  list_->setMouseTracking(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows differ by 18 px for each optional line, so the view has to ask for the size of each one.
  list_->setUniformItemSizes(false);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  body()->addWidget(list_, 1);

  missing_ = new QLabel(mudTankHistoryTexts(tx).mthNoSystem(), content());
  missing_->setObjectName(QStringLiteral("history_missing"));
  missing_->setAlignment(Qt::AlignCenter);
  body()->addWidget(missing_, 1);

  connect(close, &QToolButton::clicked, this, &DialogBody::dismiss);
  connect(clearAll_, &QPushButton::clicked, this,
          [this] { startDetached(_confirmClearAll(), QStringLiteral("Mud tanks")); });
  connect(delegate, &TankHistoryDelegate::deleteRequested, this, [this](int row) {
    // entry() does not check its row, so it is checked here. The entry is then passed by value,
    // and the coroutine keeps its own copy if the model is refilled while the question is open.
    if (row < 0 || row >= model_->rowCount()) return;
    startDetached(_confirmDeleteEntry(model_->entry(row)), QStringLiteral("Mud tanks"));
  });
  connect(&controller, &ChangeNotifier::changed, this, &MudTankHistoryDialog::_rebuild);
  connect(&controller, &MudTankController::saveProblem, this, [this](const QString& id) {
    // The signal carries a system's id; a failed save of another system is not reported here.
    if (id != systemId_) return;
    problem_->setText(mudTanksTexts(l10n::stringsFor(this)).mudTankNotSaved());
    problem_->show();
  });
  // Type names are resolved when the rows are filled, so a change in the types needs a rebuild to
  // show.
  connect(&types, &ChangeNotifier::changed, this, &MudTankHistoryDialog::_rebuild);
  // Stays last, because it uses the labels, the list and the model made above.
  _rebuild();
}

QCoro::Task<void> MudTankHistoryDialog::show(QWidget* context, MudTankController& controller, MudTypeProvider& types,
                                             QString systemId) {
  auto shown = showDialog<MudTankHistoryDialog>(context, controller, types, std::move(systemId));
  co_await shown;
}

void MudTankHistoryDialog::_rebuild() {
  // The system is looked up anew on each call and its pointer is not kept. A destroyed controller
  // and an unknown id end the same way, as not found.
  const MudTankSystem* s = controller_ ? controller_->systemById(systemId_) : nullptr;
  found_ = s != nullptr;
  setMaxBodyWidth(found_ ? 640 : 400);
  // The title's parent is the whole head row. Showing both list_ and empty_ is provisional: the
  // number of entries decides below which of them stays.
  for (QWidget* w : std::initializer_list<QWidget*>{title_->parentWidget(), list_, empty_}) w->setVisible(found_);
  missing_->setVisible(!found_);
  if (!found_) {
    problem_->hide();
    // With the model emptied, rowCount() is 0 and a late delete request fails its row check.
    model_->setEntries({}, {}, {});
    relayout();
    return;
  }
  const QList<MudTankOperationEntry>& log = s->operationsLog;
  const auto n = log.size();
  subtitle_->setText(mudTankHistoryTexts(AppStrings::current()).mthSubtitle(static_cast<int>(n), s->name));
  clearAll_->setVisible(n > 0);
  empty_->setVisible(n == 0);
  list_->setVisible(n > 0);
  QStringList names;
  QStringList targetNames;
  names.reserve(n);
  targetNames.reserve(n);
  // Each entry adds one item to both lists, an empty one where it has no target type. Skipping
  // those would shift the names of all later rows.
  for (const auto& e : log) {
    names << mudTypeName(types_, e.mudTypeId);
    targetNames << (e.targetMudTypeId ? mudTypeName(types_, *e.targetMudTypeId) : QString());
  }
  model_->setEntries(log, names, targetNames);
  relayout();
}

int MudTankHistoryDialog::heightForWidth(int width) const {
  if (!found_) return 200 - 28;
  int head = header()->totalHeightForWidth(std::max(0, width - 8));
  int rows = 0;
  if (model_->rowCount() == 0) {
    rows = empty_->sizeHint().height();
  } else {
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.rect = QRect(0, 0, width, 0);
    // The result is capped at 720 - 28 = 692, so height beyond 800 cannot change it and measuring
    // stops there. With rows of 100 px at most 8 are measured, however long the log is.
    for (int r = 0; r < model_->rowCount() && rows < 800; ++r)
      rows += list_->itemDelegate()->sizeHint(option, model_->index(r, 0)).height();
  }
  return std::min(720 - 28, head + 10 + rows + 8);
}

QCoro::Task<void> MudTankHistoryDialog::_confirmDeleteEntry(MudTankOperationEntry entry) {
  // The dialog can be destroyed while the question is open. This local pointer survives in the
  // coroutine and tells whether it was.
  QPointer<MudTankHistoryDialog> self(this);
  const AppLocalizations& tx = AppStrings::current();
  const QString text = mudTankHistoryTexts(tx).mthDeleteText(
      typeLabel(entry.type), UnitText::api(QStringLiteral("bbl"), 2, entry.volumeBbl), entry.tankName);
  auto asked =
      TankQuestionDialog::ask(this, mudTankHistoryTexts(tx).mthDeleteTitle(), text, mudTankDialogsTexts(tx).mtdDelete(),
                              true, QStringLiteral("history_delete_question"));
  const bool yes = co_await asked;
  // self has to be tested first: controller_ is a member, and reading it from a destroyed dialog
  // would be invalid.
  if (!self || !yes || !controller_) co_return;
  // Goes by the entry's id and not its row, since rows may have moved while the question was open.
  startDetached(controller_->deleteOperation(systemId_, entry.id), QStringLiteral("Mud tanks"));
}

QCoro::Task<void> MudTankHistoryDialog::_confirmClearAll() {
  QPointer<MudTankHistoryDialog> self(this);
  auto asked = TankQuestionDialog::ask(this, mudTankHistoryTexts(AppStrings::current()).mthClearTitle(),
                                       mudTankHistoryTexts(AppStrings::current()).mthClearText(),
                                       mudTankHistoryTexts(AppStrings::current()).mthClearAll(), true,
                                       QStringLiteral("history_clear_question"));
  const bool yes = co_await asked;
  // Same order of tests as in _confirmDeleteEntry, for the same reason.
  if (!self || !yes || !controller_) co_return;
  startDetached(controller_->clearOperations(systemId_), QStringLiteral("Mud tanks"));
}
