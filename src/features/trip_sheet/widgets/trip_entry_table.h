#pragma once

// The entry view of the live trip sheet: one table row per planned or read row after the
// baseline, the grid source's columns with their titles and widths, and a last column for
// the trip-tank level after a re-zero. It paints the figures with their status colours;
// taps choose a row and open the reading, row and remarks dialogs. Painted from a model,
// so a change of the trip redraws the rows in view and builds no widget per cell.

#include "core/theme/color_scheme.h"
#include "core/widgets/floating_room.h"
#include "features/trip_sheet/grid/trip_grid_source.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <optional>

class AppLocalizations;
class SheetZoom;

// The difference cell's looks (absolute barrels, 0.5 and 5 both exclusive).
struct TripDiffLook {
  QString text;
  QColor background;  // transparent without a hue
  QColor ink;
};
TripDiffLook tripDiffLook(const ColorScheme& cs, std::optional<double> d);

// "Trip Tank Level" for the baseline, else the running count and the plural unit word.
QString tripRowLabel(const AppLocalizations& s, const TripDocument& d, int row);
QString tripRowUnitWord(const AppLocalizations& s, const TripDocument& d, int row);

class TripEntryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Role { KeyRole = Qt::UserRole + 1, KindRole, ValueRole };
  enum Kind { plain, wrapped, valueBox, remarks, diff, status };

  TripEntryModel(TripGridSource& source, QObject* parent = nullptr);
  void setStrings(const AppLocalizations* strings);
  void setChosen(std::optional<int> row);
  std::optional<int> chosen() const { return chosen_; }
  // Rereads the document and the columns; the view redraws what it shows.
  void refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QList<SheetColumn>& columns() const { return columns_; }
  // The document row of a table row (table row 0 is document row 1).
  static int docRow(const QModelIndex& index) { return index.row() + 1; }
  QString columnKey(int column) const;
  QString keyOf(const QModelIndex& index) const;
  QModelIndex indexOfKey(const QString& key) const;

 private:
  TripGridSource& source_;
  const AppLocalizations* strings_ = nullptr;
  QList<SheetColumn> columns_;
  std::optional<int> chosen_;
  TripDocumentP doc_;
  std::vector<int> band_;  // per document row: 0 even component position, 1 odd or none
};

// Scrolled to its end, its last rows stand above the room it is given for the floating
// button, so that no row's reading or status stays under the button.
class TripEntryTable : public QTableView, public TakesFloatingRoom {
  Q_OBJECT
 public:
  static constexpr int kReZeroWidth = 120;

  TripEntryTable(TripGridSource& source, SheetZoom& zoom, QWidget* parent = nullptr);
  TripEntryModel& model() const { return *model_; }

  std::function<void(int row)> onChoose;
  std::function<void(int row)> onDepth;
  std::function<void(int row)> onReading;
  std::function<void(int row)> onRemarks;
  void setChosen(std::optional<int> row);
  // What a tap on the cell of that key does (the keys of the entry table, "trip.tt.3").
  bool tap(const QString& key);
  // The widest the table lays out, at zoom 1.
  int minimumTableWidth() const;
  void setFloatingRoom(int px) override;

 protected:
  void changeEvent(QEvent* e) override;
  // The table sets its margins for its headers; the room below its rows is kept on top.
  void updateGeometries() override;

 private:
  void tapIndex(const QModelIndex& index);
  void applyZoom();
  TripGridSource& source_;
  SheetZoom& zoom_;
  TripEntryModel* model_;
  int room_ = 0;
};
