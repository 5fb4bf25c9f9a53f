#pragma once

#include "core/models/general_info.h"
#include "l10n/catalogue_text.h"

#include <QString>
#include <QWidget>

class GeneralInfoWidget;
class PageBar;
class QLabel;

// A planned screen with a route but no content yet: the well header and a line
// saying its content is coming. Nothing is saved.
class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  // The title and the line as catalogue texts, read again at each change of language.
  using Text = l10n::Text;
  PlaceholderScreen(Text title, Text text, QWidget* parent = nullptr);
  // Fixed texts.
  PlaceholderScreen(QString title, QString text, QWidget* parent = nullptr);
  const GeneralInfo& info() const { return info_; }

 private:
  void build();
  GeneralInfo info_;
  PageBar* bar_ = nullptr;
  QLabel* note_ = nullptr;
  GeneralInfoWidget* card_ = nullptr;
};

// "/handover", "/jsa", "/need_to_do", "/next_operation_prep".
void registerPlaceholderScreens();
