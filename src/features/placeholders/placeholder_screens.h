#pragma once

#include "core/models/general_info.h"

#include <QWidget>

class GeneralInfoWidget;

// A planned screen with a route but no content yet: the well header and a line
// saying its content is coming. Nothing is saved.
class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  PlaceholderScreen(QString title, QString text, QWidget* parent = nullptr);
  const GeneralInfo& info() const { return info_; }

 private:
  GeneralInfo info_;
  GeneralInfoWidget* card_ = nullptr;
};

// "/handover", "/jsa", "/need_to_do", "/next_operation_prep".
void registerPlaceholderScreens();
