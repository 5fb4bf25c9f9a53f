/*
 * Two admin pages built on followed documents: the flagged answers waiting for a decision, and the
 * running totals of what the cache has saved. Each constructor makes its column, calls follow with
 * a callback that stores the snapshot, and draws the first state with rebuild. Both rebuild
 * methods clear the column and show one of four states: waiting, error, nothing to show, or
 * content. approve and remove only write to the store and leave entries_ alone; the list changes
 * when a later snapshot replaces it.
 */
#include "features/admin/views/admin_cache_tabs.h"

#include "core/diagnostics/detached_task.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/card_frame.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/views/admin_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using admin::centred;

// Builds the message that stands in for a page's content. The label is a child of the given
// parent, which deletes it with itself.
QLabel* note(const QString& text, QWidget* parent, const char* tone, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setProperty("tone", tone);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Counters are whole numbers; a stored real is cut, a missing or odd one is 0.
QString countOf(const Json& j, const char* key) {
  const auto v = json::real(j, key);
  if (!v) return QStringLiteral("0");
  // The clamp keeps the value inside the range of long long, as casting a larger double is
  // undefined: a stored 1e20 is shown as 9000000000000000000.
  return QString::number(static_cast<long long>(std::clamp(*v, -9.0e18, 9.0e18)));
}

// The card becomes a child of the given parent, but the caller still has to place it in a layout.
// The name goes on the card itself and tells one card from another, because the value label inside
// carries the same object name in all of them.
QWidget* metricCard(const QString& label, const QString& value, const QString& icon, QWidget* parent,
                    const char* name) {
  auto* card = new QFrame(parent);
  card->setObjectName(QString::fromLatin1(name));
  card->setProperty("card", true);
  setStyleProperty(card, "edge", "outline");
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(16, 14, 16, 14);
  auto* head = new QHBoxLayout;
  auto* i = new QLabel(card);
  i->setPixmap(material::pixmap(icon, schemeInForce().primary, 20));
  head->addWidget(i);
  auto* l = new QLabel(label, card);
  l->setProperty("tone", "muted");
  head->addWidget(l, 1);
  v->addLayout(head);
  auto* n = headingLabel(card, value, 28, QFont::Bold, "admin_metric_value");
  v->addWidget(n);
  return card;
}

}  // namespace

AdminFlaggedQaTab::AdminFlaggedQaTab(QWidget* parent) : AdminLivePage(parent) {
  setObjectName(QStringLiteral("admin_flagged_qa_tab"));
  // rebuild clears and fills this column, so it has to be made first.
  list_ = admin::tabColumn(this, 820, 16, 12);
  Query q;
  q.collectionPath = QStringLiteral("qa_cache");
  // Only entries whose flag equals true are asked for, so clearing the flag in approve is enough
  // to take an entry out of this list.
  q.where(QStringLiteral("flaggedForReview"), QueryFilter::Op::equal, Json(true));
  // The snapshot's documents replace entries_ whole and are not merged in, so an entry missing
  // from them is gone from the page at the next rebuild.
  follow(std::move(q), [this](const QuerySnapshot& s) { entries_ = s.documents; });
  rebuild();
}

void AdminFlaggedQaTab::approve(const QString& id) {
  DocumentStore* store = DocumentStore::registered();
  // Without a registered store the click does nothing.
  if (!store) return;
  // One write: back in service, counted as promoted. Nothing else of the entry changes.
  Json change = {{"flaggedForReview", false}, {"autoPromoted", true}};
  // The write runs detached and nothing is redrawn here, so the card stays until the followed
  // query delivers a result without this entry.
  startDetached(store->updateDocument(QStringLiteral("qa_cache/") + id, std::move(change)), QStringLiteral("Admin"));
}

// Deletes the entry itself and not only its flag, so unlike after approve the stored question and
// answer are gone from the cache.
void AdminFlaggedQaTab::remove(const QString& id) {
  if (DocumentStore* store = DocumentStore::registered())
    startDetached(store->deleteDocument(QStringLiteral("qa_cache/") + id), QStringLiteral("Admin"));
}

void AdminFlaggedQaTab::rebuild() {
  clearLayout(list_);
  QWidget* col = list_->parentWidget();
  // The order of these tests matters. entries_ is empty until a snapshot fills it, so without the
  // first test the page would claim there are no flagged entries while it is still waiting, and
  // without the second it would claim so after a failure. Each early return leaves a single
  // centred widget in the column.
  if (!answered_) return centred(list_, new ProgressRing(col));
  if (!error_.isEmpty())
    return centred(list_, note(QStringLiteral("Error loading data: ") + error_, col, "error", "admin_flagged_error"));
  if (entries_.empty())
    return centred(list_, note(QStringLiteral("No flagged Q&A entries."), col, "muted", "admin_flagged_empty"));
  const ColorScheme& s = schemeInForce();
  for (const StoredDocument& d : entries_) {
    auto [card, v] = cardFrame<QVBoxLayout>(col, QStringLiteral("admin_flagged_card"), {16, 14, 16, 12}, 10);
    card->setProperty("entryId", d.id);
    setStyleProperty(card, "edge", "outline");
    auto* head = new QHBoxLayout;
    auto* flag = new QLabel(card);
    flag->setPixmap(material::pixmap(QStringLiteral("flag"), s.error, 20));
    head->addWidget(flag, 0, Qt::AlignTop);
    auto* q = new QLabel(json::text(d.data, "question").value_or(QStringLiteral("No Question")), card);
    q->setObjectName(QStringLiteral("admin_flagged_question"));
    // By default QLabel renders text that looks like HTML as rich text. The plain format shows the
    // stored characters as they are, so a question about HTML tags keeps them visible; the answer
    // below gets the same treatment.
    q->setTextFormat(Qt::PlainText);
    q->setWordWrap(true);
    QFont f = q->font();
    f.setPixelSize(16);
    f.setBold(true);
    q->setFont(f);
    head->addWidget(q, 1);
    v->addLayout(head);
    auto* a = new QLabel(json::text(d.data, "answer").value_or(QStringLiteral("No Answer")), card);
    a->setObjectName(QStringLiteral("admin_flagged_answer"));
    a->setTextFormat(Qt::PlainText);
    a->setWordWrap(true);
    a->setTextInteractionFlags(Qt::TextSelectableByMouse);
    a->setContentsMargins(12, 10, 12, 10);
    a->setAttribute(Qt::WA_StyledBackground);
    setStyleProperty(a, "surface", "low");
    v->addWidget(a);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* del = new QPushButton(material::icon(QStringLiteral("delete"), s.error, 18), QStringLiteral("Delete"), card);
    del->setObjectName(QStringLiteral("admin_flagged_delete"));
    del->setProperty("flat", true);
    del->setProperty("danger", true);
    auto* ok = new QPushButton(material::icon(QStringLiteral("check"), Qt::white, 18), QStringLiteral("Approve"), card);
    ok->setObjectName(QStringLiteral("admin_flagged_approve"));
    // The handlers need their own copy of the id: d refers into entries_, which the next snapshot
    // replaces while the buttons may still be there.
    const QString id = d.id;
    connect(del, &QPushButton::clicked, this, [this, id] { remove(id); });
    connect(ok, &QPushButton::clicked, this, [this, id] { approve(id); });
    row->addWidget(del);
    row->addWidget(ok);
    v->addLayout(row);
    list_->addWidget(card);
  }
  list_->addStretch(1);
}

// The fixed four decimals keep fractions of a cent visible: 0.0042 reads "$0.0042" and 1.5 reads
// "$1.5000". A missing total reads "$0.0000".
QString savingsDollars(const Json& summary) {
  double dollars = json::realOr(summary, "totalDollarsSaved", 0.0);
  return QStringLiteral("$") + QString::number(dollars, 'f', 4);
}

AdminCacheSavingsTab::AdminCacheSavingsTab(QWidget* parent) : AdminLivePage(parent) {
  setObjectName(QStringLiteral("admin_cache_savings_tab"));
  page_ = admin::tabColumn(this, 760, 16, 12);
  // This page follows one document and not a query. summary_ stays without a value when the
  // snapshot carries no data, and rebuild has a separate message for that.
  follow(QStringLiteral("savings_summary/total"), [this](const DocumentSnapshot& s) { summary_ = s.data; });
  rebuild();
}

void AdminCacheSavingsTab::rebuild() {
  clearLayout(page_);
  QWidget* col = page_->parentWidget();
  if (!answered_) return centred(page_, new ProgressRing(col));
  if (!error_.isEmpty())
    return centred(page_, note(QStringLiteral("Error loading data: ") + error_, col, "error", "admin_savings_error"));
  // Everything below dereferences summary_, so this test has to stay ahead of it. A summary that
  // exists but lacks some fields passes, and those figures are shown as zero.
  if (!summary_)
    return centred(page_, note(QStringLiteral("No savings data available yet."), col, "muted", "admin_savings_empty"));
  const ColorScheme& s = schemeInForce();
  // cardFrame gives back the card and its layout together: hero is the parent of the labels, while
  // hv decides where they stand.
  auto [hero, hv] = cardFrame<QVBoxLayout>(col, QStringLiteral("admin_savings_total"), {24, 24, 24, 24}, 8);
  auto* icon = new QLabel(hero);
  icon->setPixmap(material::pixmap(QStringLiteral("savings"), s.primary, 64));
  icon->setAlignment(Qt::AlignCenter);
  hv->addWidget(icon);
  auto* label = new QLabel(QStringLiteral("Total API Cost Avoided"), hero);
  label->setAlignment(Qt::AlignCenter);
  label->setProperty("tone", "muted");
  hv->addWidget(label);
  auto* amount = new QLabel(savingsDollars(*summary_), hero);
  amount->setObjectName(QStringLiteral("admin_savings_amount"));
  amount->setAlignment(Qt::AlignCenter);
  amount->setProperty("tone", "primary");
  QFont f = amount->font();
  f.setPixelSize(48);
  f.setBold(true);
  amount->setFont(f);
  hv->addWidget(amount);
  page_->addWidget(hero);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  // The cards get col as their parent because a layout cannot own widgets. The equal stretch of 1
  // on both shares the spare width of the row evenly between them.
  row->addWidget(metricCard(QStringLiteral("Total Cache Hits"), countOf(*summary_, "totalCacheHits"),
                            QStringLiteral("bolt"), col, "admin_savings_hits"),
                 1);
  row->addWidget(metricCard(QStringLiteral("Auto-Promoted Hits"), countOf(*summary_, "autoPromotedHits"),
                            QStringLiteral("auto_awesome"), col, "admin_savings_auto_hits"),
                 1);
  page_->addLayout(row);
  // Pushes the total and the two counters to the top; the early returns above leave before this
  // point.
  page_->addStretch(1);
}
