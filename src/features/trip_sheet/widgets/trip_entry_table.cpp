#include "features/trip_sheet/widgets/trip_entry_table.h"

#include "core/sheet_grid/sheet_zoom.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "core/utils/size_text.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/trip_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHeaderView>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <cmath>

namespace {

AppAccent statusHue(TripStatus s) {
  return s == TripStatus::ok ? AppAccent::green : s == TripStatus::losses ? AppAccent::amber : AppAccent::red;
}

class EntryDelegate final : public QStyledItemDelegate {
 public:
  EntryDelegate(const SheetZoom& zoom, QObject* parent) : QStyledItemDelegate(parent), zoom_(zoom) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& cs = schemeInForce();
    const double z = zoom_.value();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    p->fillRect(r, index.data(Qt::BackgroundRole).value<QColor>());
    // Cell lines in the outline-variant colour.
    p->setPen(QPen(ColorScheme::or_(cs.outlineVariant, cs.outline), 1));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    const int kind = index.data(TripEntryModel::KindRole).toInt();
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont f = option.font;
    f.setPointSizeF(f.pointSizeF() * z);
    f.setWeight(QFont::Medium);
    QColor ink = index.data(Qt::ForegroundRole).value<QColor>();
    const int pad = static_cast<int>(std::round(4 * z));
    if (kind == TripEntryModel::valueBox) {
      const bool has = index.data(TripEntryModel::ValueRole).toBool();
      const QRect box = QRect(r.left() + (r.width() - static_cast<int>(100 * z)) / 2, r.top() + pad,
                              static_cast<int>(100 * z), r.height() - 2 * pad);
      const QColor fill = has ? AppColorScheme::accentContainer(cs, AppAccent::green)
                              : ColorScheme::or_(cs.surfaceContainerLowest, cs.surface);
      p->setPen(QPen(ColorScheme::or_(cs.outlineVariant, cs.outline), 1));
      p->setBrush(fill);
      p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      f.setPointSizeF(14 * 0.75 * z);
      f.setWeight(has ? QFont::Bold : QFont::Normal);
      // Scaled down to fit the box.
      QFontMetrics fm(f);
      const int room = box.width() - static_cast<int>(16 * z);
      while (fm.horizontalAdvance(text) > room && f.pointSizeF() > 5) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        fm = QFontMetrics(f);
      }
      p->setFont(f);
      p->setPen(has ? AppColorScheme::onAccentContainer(cs, AppAccent::green)
                    : ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface));
      p->drawText(box.adjusted(static_cast<int>(8 * z), 0, -static_cast<int>(8 * z), 0),
                  Qt::AlignVCenter | Qt::AlignLeading, text);
    } else if (kind == TripEntryModel::remarks) {
      const bool has = index.data(TripEntryModel::ValueRole).toBool();
      const QRect box = r.adjusted(pad, pad, -pad - 1, -pad - 1);
      p->setPen(QPen(ColorScheme::or_(cs.outlineVariant, cs.outline), 1));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(QRectF(box), 4, 4);
      f.setPointSizeF(12 * 0.75 * z);
      f.setItalic(has);
      p->setFont(f);
      p->setPen(has ? AppColorScheme::accent(cs, AppAccent::indigo)
                    : ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface));
      drawLines(p, box.adjusted(pad, 0, -pad, 0), text, 2, Qt::AlignLeading);
    } else {
      if (kind == TripEntryModel::diff || kind == TripEntryModel::status) f.setWeight(QFont::Bold);
      if (kind == TripEntryModel::diff) {
        const QColor bg = index.data(TripEntryModel::ValueRole).value<QColor>();
        if (bg.alpha() > 0) p->fillRect(r.adjusted(0, 0, -1, -1), bg);
      }
      p->setFont(f);
      p->setPen(ink);
      drawLines(p, r.adjusted(pad, static_cast<int>(2 * z), -pad, -static_cast<int>(2 * z)), text,
                kind == TripEntryModel::wrapped ? 2 : 1, Qt::AlignHCenter);
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(80, static_cast<int>(std::round(48 * zoom_.value())));
  }

 private:
  // At most `lines` lines, the last cut with an ellipsis.
  static void drawLines(QPainter* p, const QRect& box, const QString& text, int lines, Qt::Alignment h) {
    const QFontMetrics fm(p->font());
    if (lines <= 1 || fm.horizontalAdvance(text) <= box.width()) {
      p->drawText(box, h | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, box.width()));
      return;
    }
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty() && out.size() < lines) {
      if (out.size() == lines - 1 || fm.horizontalAdvance(rest) <= box.width()) {
        out << fm.elidedText(rest, Qt::ElideRight, box.width());
        break;
      }
      int cut = rest.size();
      while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > box.width()) --cut;
      const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
      if (space > 0) cut = space;
      out << rest.left(cut);
      rest = rest.mid(cut).trimmed();
    }
    const int lh = fm.lineSpacing();
    int y = box.top() + (box.height() - lh * static_cast<int>(out.size())) / 2;
    for (const QString& l : out) {
      p->drawText(QRect(box.left(), y, box.width(), lh), h | Qt::AlignVCenter, l);
      y += lh;
    }
  }
  const SheetZoom& zoom_;
};

}  // namespace

TripDiffLook tripDiffLook(const ColorScheme& cs, std::optional<double> d) {
  TripDiffLook look;
  look.background = Qt::transparent;
  look.ink = cs.onSurface;
  if (!d || !std::isfinite(*d)) {
    look.text = QStringLiteral("-");
    return look;
  }
  look.text = *d > 0 ? QStringLiteral("+") + tripNum(*d, 2) : tripNum(*d, 2);
  if (std::fabs(*d) <= 0.5) return look;
  const AppAccent hue = *d > 0 ? AppAccent::amber : AppAccent::red;
  if (std::fabs(*d) > 5) {
    look.background = AppColorScheme::accentFill(cs, hue);
    look.ink = cs.dark ? QColor(0xFF111111) : QColor(Qt::white);
  } else {
    look.background = AppColorScheme::accentContainer(cs, hue);
    look.ink = AppColorScheme::onAccentContainer(cs, hue);
  }
  return look;
}

QString tripRowUnitWord(const AppLocalizations& s, const TripDocument& d, int row) {
  return tripUnitWord(s, TripCalc::unitOfRow(d, row).value_or(TripUnit::stand));
}

QString tripRowLabel(const AppLocalizations& s, const TripDocument& d, int row) {
  if (row == 0) return tripSheetsTexts(s).tripTankLevelTitle();
  const auto nums = TripCalc::numsOf(d);
  const int n = row >= 0 && static_cast<size_t>(row) < nums.size() ? nums[static_cast<size_t>(row)].value_or(0) : 0;
  return QString::number(n) + QLatin1Char(' ') + tripRowUnitWord(s, d, row);
}

// ---- model

TripEntryModel::TripEntryModel(TripGridSource& source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
  refresh();
}

void TripEntryModel::setStrings(const AppLocalizations* strings) {
  strings_ = strings;
  refresh();
}

void TripEntryModel::setChosen(std::optional<int> row) {
  if (row == chosen_) return;
  const auto was = chosen_;
  chosen_ = row;
  for (const auto& r : {was, row})
    if (r && *r >= 1 && *r - 1 < rowCount()) emit dataChanged(index(*r - 1, 0), index(*r - 1, columnCount() - 1));
}

void TripEntryModel::refresh() {
  beginResetModel();
  const AppLocalizations& s = strings_ ? *strings_ : source_.strings();
  source_.setStrings(&s);
  columns_ = source_.columnsFor(s);
  doc_ = source_.controller().trip();
  band_.assign(static_cast<size_t>(doc_->rows.size()), 1);
  QHash<QString, int> pos;
  for (int i = 0; i < doc_->components.size(); ++i) pos.insert(doc_->components[i]->id, i);
  for (int i = 0; i < doc_->rows.size(); ++i) {
    const auto& id = doc_->rows[i]->componentId;
    const int at = id ? pos.value(*id, -1) : -1;
    band_[static_cast<size_t>(i)] = at >= 0 && at % 2 == 0 ? 0 : 1;
  }
  endResetModel();
}

int TripEntryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !doc_ ? 0 : std::max(0, doc_->rows.size() - 1);
}
int TripEntryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

QString TripEntryModel::columnKey(int column) const {
  return column < columns_.size() ? columns_[column].id : QStringLiteral("rezero");
}

QString TripEntryModel::keyOf(const QModelIndex& index) const {
  const int i = docRow(index);
  const QString k = columnKey(index.column());
  const QString n = QString::number(i);
  static const QStringList own{"size", "num", "theo", "theoTotal"};
  static const QStringList none{"type", "meas", "measTotal", "intDiff", "cumDiff", "remarks"};
  if (k == QLatin1String("rezero")) return QStringLiteral("trip.rezeroValue.") + n;
  if (own.contains(k)) return QStringLiteral("trip.") + k + QLatin1Char('.') + n;
  if (k == QLatin1String("units")) return QStringLiteral("trip.unit.") + n;
  if (k == QLatin1String("depth") || k == QLatin1String("tt") || k == QLatin1String("status"))
    return QStringLiteral("trip.") + k + QLatin1Char('.') + n;
  if (none.contains(k)) return {};
  return QStringLiteral("trip.cell.") + k + QLatin1Char('.') + n;
}

QModelIndex TripEntryModel::indexOfKey(const QString& key) const {
  const int dot = key.lastIndexOf(QLatin1Char('.'));
  bool ok = false;
  const int row = key.mid(dot + 1).toInt(&ok);
  if (!ok || row < 1 || row - 1 >= rowCount()) return {};
  if (key == QStringLiteral("trip.row.") + QString::number(row)) return index(row - 1, 0);
  for (int c = 0; c < columnCount(); ++c) {
    const QModelIndex at = index(row - 1, c);
    if (keyOf(at) == key) return at;
  }
  return {};
}

QVariant TripEntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    if (section < columns_.size()) return columns_[section].title;
    return tripSheetsTexts((strings_ ? *strings_ : source_.strings())).tripReZero();
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

QVariant TripEntryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !doc_) return {};
  const int i = docRow(index);
  if (i >= doc_->rows.size()) return {};
  const ColorScheme& cs = schemeInForce();
  const QString k = columnKey(index.column());
  const TripRow& row = *doc_->rows[i];
  const bool selected = chosen_ && *chosen_ == i;
  const TripSheetCells& cells = source_.sheet();
  const TripRowResult& res = cells.results()[static_cast<size_t>(i)];
  switch (role) {
    case KeyRole: return keyOf(index);
    case Qt::BackgroundRole:
      if (selected) return ColorScheme::or_(cs.primaryContainer, cs.primary);
      return band_[static_cast<size_t>(i)] == 0 ? ColorScheme::or_(cs.surfaceContainerLowest, cs.surface)
                                                : ColorScheme::or_(cs.surfaceContainerLow, cs.surface);
    case Qt::ForegroundRole: {
      if (k == QLatin1String("intDiff") || k == QLatin1String("cumDiff"))
        return tripDiffLook(cs, k == QLatin1String("intDiff") ? res.intDiff : res.cumDiff).ink;
      if (k == QLatin1String("status")) {
        const bool hued =
            res.status == TripStatus::ok || res.status == TripStatus::losses || res.status == TripStatus::gainSwab;
        return hued ? AppColorScheme::onAccentContainer(cs, statusHue(res.status)) : cs.onSurface;
      }
      return selected ? ColorScheme::or_(cs.onPrimaryContainer, cs.onSurface) : cs.onSurface;
    }
    case KindRole:
      if (k == QLatin1String("tt")) return int(valueBox);
      if (k == QLatin1String("remarks")) return int(remarks);
      if (k == QLatin1String("intDiff") || k == QLatin1String("cumDiff")) return int(diff);
      if (k == QLatin1String("status")) return int(status);
      if (k == QLatin1String("type") || k == QLatin1String("refill") || k == QLatin1String("flow") ||
          k == QLatin1String("dir") || k == QLatin1String("mode") || k == QLatin1String("time") ||
          k.startsWith(QLatin1String("c:")))
        return int(wrapped);
      return int(plain);
    case ValueRole:
      if (k == QLatin1String("tt")) return row.tripTank.has_value();
      if (k == QLatin1String("remarks")) return !row.remarks.isEmpty();
      if (k == QLatin1String("intDiff") || k == QLatin1String("cumDiff"))
        return tripDiffLook(cs, k == QLatin1String("intDiff") ? res.intDiff : res.cumDiff).background;
      return {};
    case Qt::DisplayRole: {
      const AppLocalizations& s = strings_ ? *strings_ : source_.strings();
      if (k == QLatin1String("rezero")) {
        const auto level = source_.controller().reZeroOf(i);
        return level ? SizeText::ltr(tripNum(*level, 1)) : QStringLiteral("-");
      }
      // Figures run left to right inside a right-to-left table: the sign stays in front.
      if (k == QLatin1String("tt"))
        return row.tripTank ? UnitText::figure(tripNum(*row.tripTank, 1), QStringLiteral("bbl"))
                            : tripSheetsTexts(s).tripTapToEnter();
      if (k == QLatin1String("remarks"))
        return row.remarks.isEmpty() ? tripSheetsTexts(s).tripTapToWrite() : row.remarks;
      if (k == QLatin1String("intDiff")) return SizeText::ltr(tripDiffLook(cs, res.intDiff).text);
      if (k == QLatin1String("cumDiff")) return SizeText::ltr(tripDiffLook(cs, res.cumDiff).text);
      if (k == QLatin1String("status")) {
        if (const QString* over = row.overrides.find(QStringLiteral("status"))) return *over;
        switch (res.status) {
          case TripStatus::ok: return tripSheetsTexts(s).tripStatusNormal();
          case TripStatus::losses: return tripSheetsTexts(s).tripStatusLoss();
          case TripStatus::gainSwab: return tripSheetsTexts(s).tripStatusGainOld();
          default: return QStringLiteral("-");
        }
      }
      const QString shown = source_.shownText(row.id, k);
      if ((k == QLatin1String("meas") || k == QLatin1String("measTotal")) && shown.isEmpty())
        return QStringLiteral("-");
      return shown;
    }
    default: return {};
  }
}

// ---- view

TripEntryTable::TripEntryTable(TripGridSource& source, SheetZoom& zoom, QWidget* parent)
    : QTableView(parent), source_(source), zoom_(zoom), model_(new TripEntryModel(source, this)) {
  setObjectName(QStringLiteral("trip.entryTable"));
  setModel(model_);
  setItemDelegate(new EntryDelegate(zoom_, this));
  setShowGrid(false);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setWordWrap(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  model_->setStrings(&l10n::stringsFor(this));
  connect(&source_, &ChangeNotifier::changed, this, [this] {
    if (source_.selectionOnlyChange()) return;
    model_->refresh();
    applyZoom();
  });
  connect(&zoom_, &ChangeNotifier::changed, this, &TripEntryTable::applyZoom);
  connect(this, &QTableView::clicked, this, &TripEntryTable::tapIndex);
  applyZoom();
}

void TripEntryTable::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::StyleChange) {
    model_->setStrings(&l10n::stringsFor(this));
    applyZoom();
  }
  QTableView::changeEvent(e);
}

void TripEntryTable::applyZoom() {
  const double z = zoom_.value();
  const ColorScheme& cs = schemeInForce();
  horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; border-right: 1px solid %3;"
                     " border-bottom: 1px solid %3; padding: 4px; font-size: %4px; font-weight: 600; }")
          .arg(ColorScheme::or_(cs.surfaceContainerLow, cs.surface).name(), cs.onSurface.name(),
               ColorScheme::or_(cs.outlineVariant, cs.outline).name(), QString::number(std::round(13 * z))));
  horizontalHeader()->setMinimumHeight(static_cast<int>(std::round(52 * z)));
  verticalHeader()->setDefaultSectionSize(static_cast<int>(std::round(48 * z)));
  const auto& cols = model_->columns();
  for (int c = 0; c < cols.size(); ++c) setColumnWidth(c, static_cast<int>(std::round((cols[c].width + 12) * z)));
  setColumnWidth(static_cast<int>(cols.size()), static_cast<int>(std::round(kReZeroWidth * z)));
}

int TripEntryTable::minimumTableWidth() const {
  int w = kReZeroWidth + 48;
  for (const SheetColumn& c : model_->columns()) w += static_cast<int>(c.width) + 12;
  return w;
}

void TripEntryTable::setChosen(std::optional<int> row) { model_->setChosen(row); }

void TripEntryTable::tapIndex(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int i = TripEntryModel::docRow(index);
  const QString k = model_->columnKey(index.column());
  if (k == QLatin1String("remarks")) {
    if (onRemarks) onRemarks(i);
    return;
  }
  if (onChoose) onChoose(i);
  if (k == QLatin1String("depth") && onDepth) onDepth(i);
  if (k == QLatin1String("tt") && onReading) onReading(i);
}

bool TripEntryTable::tap(const QString& key) {
  QModelIndex at = model_->indexOfKey(key);
  if (!at.isValid()) {
    // Cells without a key of their own: "trip.row.N" taps the row.
    return false;
  }
  tapIndex(at);
  return true;
}

void TripEntryTable::setFloatingRoom(int px) {
  room_ = std::max(0, px);
  updateGeometries();
}

void TripEntryTable::updateGeometries() {
  QTableView::updateGeometries();
  QMargins m = viewportMargins();
  if (m.bottom() == room_) return;
  m.setBottom(room_);
  setViewportMargins(m);
}
