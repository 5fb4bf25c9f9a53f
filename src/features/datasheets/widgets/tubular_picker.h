#pragma once

#include "features/datasheets/models/tubular_spec.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QVBoxLayout;
class PickerOptionsModel;

// The view through which a worksheet takes a pipe from the catalogue: a type choice (when more
// than one type is there), a search field with the matching rows under it, and, with an empty
// catalogue, the way to load the default library. A pick calls back with the spec and the row.
// Object names "tubular-picker-type", "tubular-picker-search-<type|null>",
// "tubular-picker-field", "tubular-picker-options" (each option's accessible text is
// "tubular-option-" + id), "tubular-picker-load-defaults".
class TubularPicker : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QList<TubularData> tubulars{};
    std::function<void(const TubularSpec&, const TubularData&)> onPicked{};
    std::optional<QString> componentType{};
    std::optional<QStringList> allowedTypes{};
    std::optional<TubularData> initial{};
    bool showHelp = true;
    std::function<void()> onLoadDefaults{};
  };
  explicit TubularPicker(Options options, QWidget* parent = nullptr);
  ~TubularPicker() override;

  const std::optional<QString>& selectedType() const { return selectedType_; }
  // The distinct types of the rows, in order of first appearance, or the allowed ones present.
  QStringList availableTypes() const;
  void setSelectedType(const std::optional<QString>& type);
  // The rows listed for the field's text.
  const QList<TubularData>& options() const { return options_; }
  // Picks option `index` as a tap would.
  void pick(int index);
  bool isListShown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void buildSearch();
  void refreshOptions();
  void showList(bool on);

  Options options0_;
  std::optional<QString> selectedType_;
  QList<TubularData> options_;
  QVBoxLayout* column_ = nullptr;
  QComboBox* typeBox_ = nullptr;
  QWidget* search_ = nullptr;
  QLineEdit* field_ = nullptr;
  QListView* list_ = nullptr;
  PickerOptionsModel* model_ = nullptr;
  int highlighted_ = 0;
};
