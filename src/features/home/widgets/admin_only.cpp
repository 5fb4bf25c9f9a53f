#include "features/home/widgets/admin_only.h"

#include "core/auth/admin_access.h"

#include <QVBoxLayout>

AdminOnly::AdminOnly(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
  setObjectName(QStringLiteral("adminOnly"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  connect(&AdminAccess::isAdmin(), &ChangeNotifier::changed, this, &AdminOnly::rebuild);
  rebuild();
}

void AdminOnly::rebuild() {
  AdminAccess::start();
  if (child_) {
    child_->hide();
    child_->deleteLater();
    child_ = nullptr;
  }
  child_ = builder_ ? builder_(this, AdminAccess::isAdmin().value()) : nullptr;
  if (child_) layout()->addWidget(child_);
  setVisible(child_ != nullptr);
}
