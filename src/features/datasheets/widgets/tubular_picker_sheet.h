#pragma once

#include "core/widgets/dialogs.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/datasheets/models/tubular_data.h"

#include <QList>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class PickerRowsModel;

// "Select Tubulars for My Defaults": the whole catalogue with a tick per row, a search, type
// chips, "Select All" and "Clear" for the rows listed. "Done (n)" answers the ticked ids;
// closing it any other way answers nothing. Object names "tubular_picker_sheet",
// "picker_done", "picker_search", "picker_chip_<type>" ("picker_chip_All"), "picker_count",
// "picker_select_all", "picker_clear", "picker_list", "picker_empty".
class TubularPickerSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = QStringList;
  TubularPickerSheet(QList<TubularData> rows, QStringList selected, QWidget* context = nullptr);
  ~TubularPickerSheet() override;

  const QList<const TubularData*>& filtered() const { return filtered_; }
  QStringList selected() const { return selected_.list(); }
  void setQuery(const QString& text);
  void setTypeFilter(const std::optional<QString>& type);
  void toggle(const QString& id);
  void selectAllListed();
  void clearListed();

  // The rows found, best first, then smallest size, then lightest.
  static QList<const TubularData*> filter(const QList<TubularData>& rows, const QString& query,
                                          const std::optional<QString>& type);
  // grade, connection, supplier, "20 ppf", joined by " • ".
  static QString subtitle(const TubularData& row);
  static QString badge(const QString& type) {
    return type == QLatin1String("Casing/Tubing") ? QStringLiteral("CSG") : type;
  }

 private:
  void refresh();
  void retranslate();

  QList<TubularData> rows_;
  OrderedIds selected_;
  QString query_;
  std::optional<QString> type_;
  QList<const TubularData*> filtered_;
  QWidget* context_;
  QLabel* title_ = nullptr;
  QPushButton* done_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QPushButton* clear_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QList<QPushButton*> chips_;
  PickerRowsModel* model_ = nullptr;
};
