#pragma once

#include "core/units/unit_table.h"
#include "core/widgets/dialogs.h"
#include "features/datasheets/models/tubular_data.h"

#include <QColor>
#include <QFrame>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppLocalizations;
class QLabel;
class QVBoxLayout;

// The texts and figures of a catalogue card.
namespace tubularcard {
// Shortest decimal without a trailing ".0"; empty for none.
QString fmt(std::optional<double> v);
// "-" for none, else the absolute value with six decimals.
QString fmtDec(std::optional<double> v);
// The number bare in the stored unit, or converted with the user's symbol.
QString shown(std::optional<double> v, UnitKind kind);
bool isEdited(const QString& shownText, const std::optional<TubularData>& builtIn,
              std::optional<double> TubularData::*field);
bool isStrEdited(const std::optional<QString>& text, const std::optional<TubularData>& builtIn,
                 std::optional<QString> TubularData::*field);
// Worked out from the row's own sizes where it can be, else the stored figures.
std::optional<double> casingCapacity(const TubularData& row);
std::optional<double> casingDisplacement(const TubularData& row);
// "3 in · 0.250 ft" in the user's units.
QString makeupLossText(double inches);
// "2 3/8" (inch marks out, hyphens as blanks).
QString sizeText(const QString& size);
bool isCasingType(const QString& type);
// The accent of a type word (none for words the card does not know: the muted colour).
QColor typeColor(const QString& type);
// The same colour as the application style sheet's tone (for a widget's "tone" property).
const char* typeTone(const QString& type);
// A type word in the catalogue's language (as stored when the language does not know it).
QString typeLabel(const AppLocalizations& l, const QString& type);
}  // namespace tubularcard

// One catalogue row: type strip and badge, the actions, the identity line (size, connection,
// weight or pressure), the pipe bands, the grid of the values that matter for its type with an
// orange mark on every value that differs from the built-in row, and the remarks. A tap edits,
// a context click asks to delete. Object name "tubular_card_" + id.
class TubularCard : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> toggleFavorite;
    std::function<void()> edit;
    std::function<QCoro::Task<void>()> remove;
    std::function<void()> restore;  // only for a row with a built-in original
  };
  TubularCard(TubularData row, std::optional<TubularData> builtIn, bool favorite, Actions actions,
              QWidget* parent = nullptr);
  const TubularData& row() const { return row_; }
  // Whether the identity stands on one line (520 px and wider).
  bool isWide() const { return wide_; }
  QCoro::Task<void> confirmDelete();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void build();
  QWidget* identity(const AppLocalizations& l);
  QWidget* grid(const AppLocalizations& l);

  TubularData row_;
  std::optional<TubularData> builtIn_;
  bool favorite_;
  Actions actions_;
  bool wide_ = true;
  QVBoxLayout* column_ = nullptr;
};
