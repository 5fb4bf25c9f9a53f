#include "features/tallies/widgets/catalogue_picker.h"

#include "agent/bridge/tubular_lookup.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/theme/app_theme.h"
#include "features/datasheets/controllers/datasheet_query.h"
#include "features/datasheets/data/initial_data.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/tallies/widgets/tally_icons.h"
#include "features/tallies/widgets/tally_parts.h"
#include "features/tallies/widgets/tally_search_field.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_details_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QString plain(double v) { return QString::number(v, 'g', 12); }

std::function<QList<TubularData>()>& source() {
  static std::function<QList<TubularData>()> s;
  return s;
}

QStringList typesFor(TallyKind kind) {
  switch (kind) {
    case TallyKind::casing: return {QStringLiteral("Casing/Tubing")};
    case TallyKind::drillPipe:
      return {QStringLiteral("Drill Pipe"), QStringLiteral("HWDP"), QStringLiteral("Drill Collar")};
    default:
      return {QStringLiteral("Drill Collar"), QStringLiteral("HWDP"), QStringLiteral("Drill Pipe"),
              QStringLiteral("Casing/Tubing")};
  }
}

QList<TubularData> matching(const QList<TubularData>& all, const QString& type, const QString& query) {
  const DatasheetQuery q = DatasheetQuery::parse(query);
  QList<std::pair<int, int>> kept;  // score, position
  for (int i = 0; i < all.size(); ++i) {
    if (all[i].type != type) continue;
    if (const auto s = q.score(all[i])) kept.append({*s, i});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<TubularData> out;
  out.reserve(kept.size());
  for (const auto& k : kept) out.append(all[k.second]);
  return out;
}

class CataloguePickerSheet : public DialogBody {
 public:
  using Result = TubularData;
  explicit CataloguePickerSheet(TallyKind kind) : types_(typesFor(kind)), type_(types_.first()) {
    setObjectName(QStringLiteral("cataloguePicker"));
    setPresentation(Presentation::bottomSheet);
    const AppLocalizations& l = l10n::stringsFor(this);
    const ColorScheme& cs = schemeInForce();
    all_ = CataloguePicker::rows();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new TallySheetHeader(tallyDetailsTexts(l).tlySpecPick(), {}, {}, {}, this);
    header->onClose = [this] { dismiss(); };
    v->addWidget(header);
    auto* inner = new QVBoxLayout();
    inner->setContentsMargins(16, 8, 16, 8);
    search_ = tallySearchField(this, QStringLiteral("catalogue-search"), cs.onSurfaceVariant, 24,
                               tallyDetailsTexts(l).tlySpecSearch());
    search_->setStyleSheet(QStringLiteral("QLineEdit{border-radius:18px;padding:6px 10px;}"));
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    inner->addWidget(search_);
    if (types_.size() > 1) {
      auto* chips = new QHBoxLayout();
      for (const QString& t : types_) {
        auto* chip = new TallyChip(TallyChip::Kind::choice, QStringLiteral("catalogue-type-") + t, this);
        chip->setLook(std::nullopt, QColor(), t);
        chip->setSelected(t == type_);
        connect(chip, &QToolButton::clicked, this, [this, t] { setType(t); });
        chips_.append(chip);
        chips->addWidget(chip);
      }
      chips->addStretch(1);
      inner->addLayout(chips);
    }
    v->addLayout(inner);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("catalogue-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setIconSize(QSize(22, 22));
    list_->setUniformItemSizes(true);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { choose(list_->row(it)); });
    v->addWidget(list_, 1);
    _empty = new QLabel(talliesHomeTexts(l).tlyNoMatch(), this);
    _empty->setObjectName(QStringLiteral("catalogue-empty"));
    _empty->setAlignment(Qt::AlignCenter);
    v->addWidget(_empty, 1);
    refresh();
  }

  void setType(const QString& t) {
    type_ = t;
    for (TallyChip* c : chips_) c->setSelected(c->text() == t);
    refresh();
  }
  void setQuery(const QString& q) { search_->setText(q); }
  void choose(int row) {
    if (row >= 0 && row < _shown.size()) finish(QVariant::fromValue(_shown[row]));
  }
  const QList<TubularData>& shown() const { return _shown; }

 private:
  void refresh() {
    const ColorScheme& cs = schemeInForce();
    _shown = matching(all_, type_, search_->text());
    list_->clear();
    const QIcon own = tallyIcon(TallyGlyph::edit, cs.primary);
    const QIcon book = tallyIcon(TallyGlyph::library, cs.primary);
    for (const TubularData& t : _shown) {
      QStringList sub;
      if (t.pipeID) sub << QStringLiteral("ID ") + plain(*t.pipeID);
      if (t.adjustedWeight) sub << plain(*t.adjustedWeight) + QStringLiteral(" lb/ft");
      if (t.toolJointOD) sub << QStringLiteral("TJ ") + plain(*t.toolJointOD);
      auto* it = new QListWidgetItem(t.isCustom ? own : book,
                                     tubularLabel(t) + QLatin1Char('\n') + sub.join(QStringLiteral(" \u00B7 ")));
      list_->addItem(it);
    }
    list_->setVisible(!_shown.isEmpty());
    _empty->setVisible(_shown.isEmpty());
  }

  QStringList types_;
  QString type_;
  QList<TubularData> all_;
  QList<TubularData> _shown;
  QLineEdit* search_ = nullptr;
  QList<TallyChip*> chips_;
  QListWidget* list_ = nullptr;
  QLabel* _empty = nullptr;
};

}  // namespace

PipeSpec specFromTubular(const TubularData& t, bool full) {
  PipeSpec s;
  s.label = tubularLabel(t);
  s.od = TubularLookup::inches(t.size);
  s.id = t.pipeID;
  s.weight = t.adjustedWeight ? t.adjustedWeight : t.nominalWeight;
  s.grade = t.grade.value_or(QString());
  s.connection = t.thread ? *t.thread : t.connName.value_or(QString());
  if (t.makeupLoss && std::isfinite(*t.makeupLoss)) s.makeUpLoss = *t.makeupLoss / 12.0;
  if (full) {
    s.catalogueId = t.id;
    s.capacity = t.fluidCapacity;
    s.displacement = t.fluidDisplacement;
  }
  return s;
}

QString tubularLabel(const TubularData& t) {
  QStringList parts{t.size};
  if (t.nominalWeight) parts << plain(*t.nominalWeight) + QStringLiteral("#");
  if (t.grade && !t.grade->isEmpty()) parts << TubularSpec::gradeName(*t.grade);
  if (t.thread && !t.thread->isEmpty()) parts << *t.thread;
  else if (t.connName && !t.connName->isEmpty()) parts << *t.connName;
  return parts.join(QLatin1Char(' '));
}

namespace CataloguePicker {
void setSource(std::function<QList<TubularData>()> rows) { source() = std::move(rows); }
QList<TubularData> builtInRows() { return initialTubulars(); }
QList<TubularData> rows() {
  if (source()) return source()();
  return initialTubulars();
}
QList<TubularData> rowsFor(TallyKind kind, const QString& query) {
  return matching(rows(), typesFor(kind).first(), query);
}
}  // namespace CataloguePicker

QCoro::Task<std::optional<TubularData>> pickFromCatalogue(QWidget* context, TallyKind kind) {
  const QVariant v = co_await showTallySheet(context, new CataloguePickerSheet(kind), true);
  if (!v.isValid() || !v.canConvert<TubularData>()) co_return std::nullopt;
  co_return v.value<TubularData>();
}
