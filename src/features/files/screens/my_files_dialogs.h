#pragma once

#include "core/widgets/dialogs.h"
#include "features/files/widgets/store_icons.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

// The label of a folder path: "Zephyl", then each name, joined by " › ".
QString brainPathLabel(const QString& folder);
// Where a name prompt selects at first: from 0 to the last "." when that is at 1 or
// later (the name without its extension), else the whole text. (start, length)
std::pair<int, int> askTextSelection(const QString& initial);

// One question with a text field: OK answers the trimmed text (none when empty).
class TextPromptDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  TextPromptDialog(QString title, QString label, QString initial, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  void submit();

 private:
  QLineEdit* field_;
};

// A dialog whose buttons each answer a key; `danger` draws the last one in the error colours.
class ButtonsDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  struct Button {
    QString key, label;
    bool filled = false;
    bool danger = false;
  };
  ButtonsDialog(QString title, QString body, QList<Button> buttons, QWidget* parent = nullptr);
};

// A bottom sheet of tappable rows; a tap answers the row's key.
class ChoiceSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  struct Choice {
    QString key;
    StoreIcon icon;
    QString title;
    QString subtitle;
    bool selected = false;
    // A trailing delete button that answers "\u0001" + key.
    std::optional<QString> deleteTooltip;
  };
  ChoiceSheet(QString title, QList<Choice> choices, QWidget* parent = nullptr);
};

// The folder chooser: walks the folders from `start`, hides `moving` and what lies in
// them, can make a new folder in place, and answers the folder shown when the button is
// pressed.
class FolderChooserSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  // Makes a folder inside the shown one; answers its path, or none.
  using NewFolder = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString parent)>;
  FolderChooserSheet(QString start, QStringList folders, QString title, QString button, StoreIcon icon,
                     QStringList moving, NewFolder newFolder, QWidget* parent = nullptr);
  const QString& shown() const { return shown_; }
  QStringList rows() const;  // the sub-folders listed now
  void open(const QString& path);

 private:
  void rebuild();
  QString shown_;
  QStringList folders_;
  QString title_, button_;
  StoreIcon icon_;
  QStringList moving_;
  NewFolder newFolder_;
  QVBoxLayout* layout_;
  QWidget* content_;
};
