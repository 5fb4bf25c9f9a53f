#include "core/widgets/guest_wall.h"

#include "core/widgets/back_button.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/pixel_font.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* _lockIcon(QWidget* parent, const QString& themeName, int size) {
  auto* label = new QLabel(parent);
  const QIcon icon = QIcon::fromTheme(themeName);
  if (!icon.isNull()) {
    label->setPixmap(icon.pixmap(size, size));
  } else {
    label->setText(QString::fromUtf8("\xF0\x9F\x94\x92"));  // a lock glyph
    setPixelFont(label, size);
  }
  label->setAlignment(Qt::AlignCenter);
  label->setForegroundRole(QPalette::Highlight);
  return label;
}

QLabel* _text(QWidget* parent, const QString& text, const char* name, bool title) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  if (title) {
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    label->setFont(f);
  } else {
    label->setForegroundRole(QPalette::PlaceholderText);  // muted
  }
  return label;
}
}  // namespace

GuestWall::GuestWall(GuestReason reason, QWidget* parent) : QWidget(parent), reason_(reason) {
  setObjectName(QStringLiteral("guest-wall"));
  const GuestTexts texts = GuestTexts::current();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The app bar every page wears; its back asks the wall's host, which leaves the page.
  auto* bar = new PageBar(this);
  bar->back()->setObjectName(QStringLiteral("guest-wall-back"));
  bar->back()->setAction([this] { emit backRequested(); });
  outer->addWidget(bar);

  auto* column = new QWidget(this);
  column->setMaximumWidth(420);
  auto* col = new QVBoxLayout(column);
  col->addWidget(_lockIcon(column, QStringLiteral("lock"), 48));
  col->addWidget(_text(column, texts.sheetTitle, "guest-wall-title", true));
  col->addWidget(_text(column, texts.reasonText(reason), "guest-wall-reason", false));
  auto* signUp = new QPushButton(texts.createAnAccount, column);
  signUp->setObjectName(QStringLiteral("guest-wall-sign-up"));
  signUp->setDefault(true);
  auto* logIn = new QPushButton(texts.logIn, column);
  logIn->setObjectName(QStringLiteral("guest-wall-log-in"));
  logIn->setFlat(true);
  connect(signUp, &QPushButton::clicked, this, [this] { emit routeRequested(QStringLiteral("/signup")); });
  connect(logIn, &QPushButton::clicked, this, [this] { emit routeRequested(QStringLiteral("/login")); });
  col->addWidget(signUp);
  col->addWidget(logIn);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 16, 16, 16);
  body->addStretch();
  body->addWidget(column, 0, Qt::AlignHCenter);
  body->addStretch();
  outer->addLayout(body, 1);
}

GuestSignUpSheet::GuestSignUpSheet(GuestReason reason, QWidget* parent) : DialogBody(parent) {
  setObjectName(QStringLiteral("guest-sign-up-sheet"));
  setPresentation(Presentation::bottomSheet);
  const GuestTexts texts = GuestTexts::current();
  auto* col = new QVBoxLayout(this);
  col->addWidget(_lockIcon(this, QStringLiteral("unlock"), 40));
  col->addWidget(_text(this, texts.sheetTitle, "guest-sheet-title", true));
  col->addWidget(_text(this, texts.reasonText(reason), "guest-sheet-reason", false));
  auto* signUp = new QPushButton(texts.createAnAccount, this);
  signUp->setObjectName(QStringLiteral("guest-sign-up"));
  signUp->setDefault(true);
  auto* logIn = new QPushButton(texts.logIn, this);
  logIn->setObjectName(QStringLiteral("guest-sign-in"));
  auto* notNow = new QPushButton(texts.notNow, this);
  notNow->setObjectName(QStringLiteral("guest-not-now"));
  notNow->setFlat(true);
  connect(signUp, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(GuestChoice::SignUp)); });
  connect(logIn, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(GuestChoice::SignIn)); });
  connect(notNow, &QPushButton::clicked, this, &DialogBody::dismiss);
  col->addWidget(signUp);
  col->addWidget(logIn);
  col->addWidget(notNow);
}
