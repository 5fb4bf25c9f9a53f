#include "core/sheets/sheet_app_bar.h"

#include "core/routing/navigator.h"
#include "core/sheets/sheet_actions.h"
#include "core/sheets/sheet_icons.h"
#include "core/sheets/sheet_views.h"
#include "core/theme/app_theme.h"
#include "core/widgets/back_button.h"
#include "l10n/file_store_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/sheet_frame_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/pixel_font.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor tinted(const QColor& c, double alpha) {
  QColor out = c;
  out.setAlphaF(alpha);
  return out;
}

// A row of segments drawn as one rounded pill, with a thin divider between two of them.
class Pill : public QWidget {
 public:
  explicit Pill(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 0, 4, 0);
    row_->setSpacing(0);
  }
  void add(QWidget* segment) {
    if (row_->count() > 0) {
      auto* divider = new QWidget(this);
      divider->setFixedSize(1, 22);
      divider->setAutoFillBackground(true);
      QPalette pal = divider->palette();
      pal.setColor(QPalette::Window, tinted(SheetAppBar::onBar(), 0.28));
      divider->setPalette(pal);
      row_->addWidget(divider, 0, Qt::AlignVCenter);
    }
    row_->addWidget(segment);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tinted(SheetAppBar::onBar(), 0.13));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }

 private:
  QHBoxLayout* row_;
};

QToolButton* segment(QWidget* parent, const QString& name, const QIcon& icon, QSize iconSize) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(icon);
  b->setIconSize(iconSize);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedHeight(34);
  b->setMinimumWidth(34);
  b->setStyleSheet(
      QStringLiteral("QToolButton { padding: 0 4px; } QToolButton::menu-indicator { image: none; width: 0; }"));
  return b;
}

// A menu segment's face: its icon (when it has one) and a drop-down arrow.
QIcon menuFace(std::optional<SheetIcon> icon, const QColor& color) {
  QIcon out;
  for (qreal dpr : {1.0, 2.0}) {
    const int w = icon ? 36 : 18;
    QPixmap pm(QSize(w, 24) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (icon) p.drawPixmap(0, 2, sheetIconPixmap(*icon, color, 20, dpr));
    p.drawPixmap(icon ? 20 : 1, 4, sheetIconPixmap(SheetIcon::dropDown, color, 16, dpr));
    p.end();
    out.addPixmap(pm);
  }
  return out;
}

// The small amber dot of unsaved changes.
class UnsavedDot : public QWidget {
 public:
  explicit UnsavedDot(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(schemeInForce().dark ? 0xFFFBBF24 : 0xFFD97706));
    p.drawEllipse(QRectF(2, 2, 8, 8));
  }
};

}  // namespace

QColor SheetAppBar::onBar() { return argb(kOnAppBarColor); }

SheetAppBar::SheetAppBar(QString title, std::shared_ptr<SheetWorkspace> workspace, Options options, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), workspace_(std::move(workspace)), options_(std::move(options)) {
  setObjectName(QStringLiteral("appBar"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(kHeight);
  const QColor on = onBar();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);  // the back arrow where every bar has it
  row->setSpacing(6);

  if (options_.leading) {
    leading_ = options_.leading;
    leading_->setParent(this);
  } else {
    auto* back = new BackButton(this, this);
    back->setObjectName(QStringLiteral("sheetAppBar.back"));
    leading_ = back;
    leading_->hide();  // shown once the page is known to have one below
  }
  row->addWidget(leading_);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addStretch();
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  titleLabel_ = new ElidedLabel(title_, this);
  titleLabel_->setObjectName(QStringLiteral("sheetAppBar.title"));
  setPixelFont(titleLabel_, 18, QFont::DemiBold);
  titleLabel_->setColor(on);
  titleLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  line->addWidget(titleLabel_, 0);
  dot_ = new UnsavedDot(this);
  dot_->setObjectName(QStringLiteral("sheetAppBar.unsaved"));
  line->addWidget(dot_, 0, Qt::AlignVCenter);
  line->addStretch(1);
  titles->addLayout(line);
  nameLabel_ = new ElidedLabel(QString(), this);
  nameLabel_->setObjectName(QStringLiteral("sheetAppBar.name"));
  setPixelFont(nameLabel_, 12);
  nameLabel_->setColor(tinted(on, 0.72));
  titles->addWidget(nameLabel_);
  titles->addStretch();
  row->addLayout(titles, 1);

  if (options_.help) {
    options_.help->setParent(this);
    row->addWidget(options_.help);
    row->addSpacing(2);
  }

  fileMenu_ = new QMenu(this);
  fileMenu_->setObjectName(QStringLiteral("sheetAppBar.fileMenu"));
  saveMenu_ = new QMenu(this);
  saveMenu_->setObjectName(QStringLiteral("sheetAppBar.saveMenu"));

  auto* filePill = new Pill(this);
  file_ = segment(filePill, QStringLiteral("sheetAppBar.file"), menuFace(SheetIcon::folder, on), QSize(36, 24));
  file_->setMenu(fileMenu_);
  file_->setPopupMode(QToolButton::InstantPopup);
  filePill->add(file_);
  row->addWidget(filePill);

  auto* savePill = new Pill(this);
  save_ = segment(savePill, QStringLiteral("sheetAppBar.save"), sheetIcon(SheetIcon::save, on, 20), QSize(20, 20));
  saveOptions_ =
      segment(savePill, QStringLiteral("sheetAppBar.saveOptions"), menuFace(std::nullopt, on), QSize(18, 24));
  saveOptions_->setMenu(saveMenu_);
  saveOptions_->setPopupMode(QToolButton::InstantPopup);
  saveOptions_->setMinimumWidth(26);
  savePill->add(save_);
  savePill->add(saveOptions_);
  row->addWidget(savePill);

  auto* sharePill = new Pill(this);
  share_ = segment(sharePill, QStringLiteral("sheetAppBar.share"), sheetIcon(SheetIcon::share, on, 20), QSize(20, 20));
  sharePill->add(share_);
  row->addWidget(sharePill);

  connect(save_, &QToolButton::clicked, this, [this] {
    auto t = SheetActions::save(this, workspace_);
    (void)t;
  });
  connect(share_, &QToolButton::clicked, this, [this] {
    auto t = SheetActions::exportSheet(this, workspace_);
    (void)t;
  });
  connect(&workspace_->listenable(), &ChangeNotifier::changed, this, &SheetAppBar::rebuild);
  if (options_.scroll) {
    connect(options_.scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SheetAppBar::follow);
  }
  buildMenus();
  retranslate();
  rebuild();
}

void SheetAppBar::buildMenus() {
  const QColor ink = schemeInForce().onSurface;
  fileMenu_->clear();
  auto add = [](QMenu* menu, const QString& name, const QIcon& icon, std::function<void()> run) {
    QAction* a = menu->addAction(icon, QString());
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, menu, [run] { run(); });
    return a;
  };
  add(fileMenu_, QStringLiteral("sheetAppBar.new"), sheetIcon(SheetIcon::noteAdd, ink, 20), [this] {
    auto t = SheetActions::newSheet(this, workspace_);
    (void)t;
  });
  add(fileMenu_, QStringLiteral("sheetAppBar.open"), sheetIcon(SheetIcon::folderOpen, ink, 20), [this] {
    auto t = SheetActions::open(this, workspace_);
    (void)t;
  });
  for (int i = 0; i < options_.fileItems.size(); ++i) {
    const SheetMenuItem& item = options_.fileItems[i];
    QAction* a = add(fileMenu_, QStringLiteral("sheetAppBar.item%1").arg(i), item.icon, item.action);
    a->setText(item.label);
  }
  add(fileMenu_, QStringLiteral("sheetAppBar.units"), sheetIcon(SheetIcon::ruler, ink, 20), [this] {
    if (Navigator* nav = Navigator::of(this)) {
      auto t = nav->pushNamed(QStringLiteral("/units"));
      (void)t;
    }
  });
  saveMenu_->clear();
  add(saveMenu_, QStringLiteral("sheetAppBar.menuSave"), sheetIcon(SheetIcon::save, ink, 20), [this] {
    auto t = SheetActions::save(this, workspace_);
    (void)t;
  });
  add(saveMenu_, QStringLiteral("sheetAppBar.saveAs"), sheetIcon(SheetIcon::saveAs, ink, 20), [this] {
    auto t = SheetActions::saveAs(this, workspace_);
    (void)t;
  });
}

void SheetAppBar::retranslate() {
  const AppLocalizations& l = l10n::stringsFor(this);
  dot_->setToolTip(settingsSharedTexts(l).sheetUnsavedTitle());
  file_->setToolTip(tallyStringsTexts(l).sheetFile());
  file_->setAccessibleName(tallyStringsTexts(l).sheetFile());
  save_->setToolTip(sheetFrameTexts(l).generalSave());
  save_->setAccessibleName(sheetFrameTexts(l).generalSave());
  saveOptions_->setToolTip(tallyStringsTexts(l).sheetSaveOptions());
  saveOptions_->setAccessibleName(tallyStringsTexts(l).sheetSaveOptions());
  share_->setToolTip(fileStoreTexts(l).shareTitle());
  share_->setAccessibleName(fileStoreTexts(l).shareTitle());
  auto text = [](QMenu* menu, const char* name, const QString& t) {
    if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name))) a->setText(t);
  };
  text(fileMenu_, "sheetAppBar.new", tallyStringsTexts(l).sheetNew());
  text(fileMenu_, "sheetAppBar.open", tallyStringsTexts(l).sheetOpen());
  text(fileMenu_, "sheetAppBar.units", reportExportTexts(l).exUnits());
  text(saveMenu_, "sheetAppBar.menuSave", sheetFrameTexts(l).generalSave());
  text(saveMenu_, "sheetAppBar.saveAs", tallyStringsTexts(l).sheetSaveAs());
}

void SheetAppBar::rebuild() {
  titleLabel_->setText(title_);
  dot_->setVisible(showsUnsaved());
  const auto name = workspace_->sheetName();
  nameLabel_->setText(name.value_or(QString()));
  nameLabel_->setVisible(name.has_value());
  scheduleResume();
}

bool SheetAppBar::showsUnsaved() const { return workspace_->isDirty() && workspace_->hasData(); }

void SheetAppBar::setTitle(const QString& title) {
  title_ = title;
  rebuild();
}

void SheetAppBar::scheduleResume() {
  if (resumeScheduled_) return;
  resumeScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    resumeScheduled_ = false;
    if (SheetActions::isShown(this)) SheetActions::resumePending(this, workspace_);
  });
}

void SheetAppBar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!options_.leading) {
    Navigator* nav = Navigator::of(this);
    leading_->setVisible(nav && nav->canPop());
  }
  retranslate();
  scheduleResume();
}

void SheetAppBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::LayoutDirectionChange) retranslate();
  QWidget::changeEvent(e);
}

QSize SheetAppBar::sizeHint() const { return QSize(QWidget::sizeHint().width(), kHeight - offset_); }

void SheetAppBar::follow(int value) {
  // Scrolling down past the bar's height hides it; any scroll up brings it back whole. The
  // bar that hides at the page's end lengthens the view, and the end comes nearer: the value
  // that falls back with it is no scroll up (else the bar would come back and the page's last
  // part never be reached).
  const int delta = value - lastScroll_;
  const QScrollBar* bar = options_.scroll->verticalScrollBar();
  lastScroll_ = value;
  if (delta < 0 && offset_ == kHeight && value == bar->maximum() && value - delta > bar->maximum()) return;
  const int next = value <= 0 || delta < 0 ? 0 : (value > kHeight ? kHeight : offset_);
  if (next == offset_) return;
  offset_ = next;
  setFixedHeight(kHeight - offset_);
}
