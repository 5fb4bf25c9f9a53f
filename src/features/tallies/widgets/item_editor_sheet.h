#pragma once

// The row form: the bottom sheet through which rows are added one after another ("Add and
// next") or edited one at a time with previous and next. It works on a private copy of the
// row and hands every change to the controller (one undo step each).

#include "core/widgets/dialogs.h"
#include "features/tallies/models/string_item.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class AppLocalizations;
struct ColorScheme;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SaveGuard;
class TallyEditorController;
class TallyTextField;

struct ItemAdderOptions {
  QString name;
  ItemStatus status = ItemStatus::inString;
  std::optional<int> insertAt;  // none: the user picks the top or the bottom
  std::function<void(const QString& key)> onAdded;
};

class ItemForm : public DialogBody {
  Q_OBJECT
 public:
  // Editing the row at `index` (stepping through `rows` when given, else the shown rows).
  ItemForm(TallyEditorController& c, int index, std::function<QList<int>()> rows);
  // Adding rows of `type`.
  ItemForm(TallyEditorController& c, ItemType type, ItemAdderOptions options);
  ~ItemForm() override;

  bool adding() const { return adding_; }
  int index() const { return index_; }
  const StringItem& draft() const { return draft_; }
  int addedCount() const { return added_; }
  bool lengthMissing() const { return lengthMissing_; }
  const QHash<QString, QString>& errors() const { return errors_; }
  bool dirty() const;
  // The list index at which the next new row goes; none: the end.
  std::optional<int> insertIndex() const;
  // The field of an entry-field key ("length", "serial", "custom:<id>", ...), when shown.
  TallyTextField* field(const QString& key) const { return fields_.value(key); }
  QStringList chain() const;
  void setAtTop(bool top);
  void setShowAll(bool on);
  // Enter in the field of that key.
  void next(const QString& key);
  // Adds the working row; false when it was refused for a missing length.
  bool commit();
  bool saveAndClose();
  std::optional<int> neighbour(int direction) const;
  void go(int index);
  void remove();
  QCoro::Task<void> requestClose();
  QString title() const;
  QString subtitle() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void _init();
  struct Fields;
  void _build();
  void _buildHeader(QVBoxLayout* v, const AppLocalizations& l, const ColorScheme& cs);
  void _buildPlacement(QVBoxLayout* body, const AppLocalizations& l);
  bool _addTextField(const Fields& f, const QString& key);
  bool _addSizeField(const Fields& f, const QString& key);
  bool _addChoiceField(const Fields& f, const QString& key);
  void _addCustomFields(const Fields& f, const QString& key);
  void _buildMore(QVBoxLayout* body, const AppLocalizations& l);
  void _buildFoot(QVBoxLayout* v, const AppLocalizations& l, const ColorScheme& cs);
  void _set(const StringItem& row);
  void _numberOrFormula(const QString& valueKey, const QString& text, const std::function<void(StringItem&)>& set);
  void _apply();
  void _focusFirst();
  QString _shownNumber() const;
  QString _shownOr(const QString& valueKey, const QString& formatted) const;
  QList<QString> _fieldList() const;
  QCoro::Task<void> _pickPipe();
  QCoro::Task<void> _pickType();

  QPointer<TallyEditorController> cp_;
  TallyEditorController& _c;
  bool adding_;
  int index_ = -1;
  std::function<QList<int>()> rows_;
  ItemType type_ = ItemType::joint;
  ItemAdderOptions opts_;
  StringItem draft_;
  int added_ = 0;
  bool atTop_ = false;
  int topCount_ = 0;
  bool showAll_ = false;
  bool lengthMissing_ = false;
  QHash<QString, QString> errors_;
  QHash<QString, TallyTextField*> fields_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  SaveGuard* guard_ = nullptr;
  bool rebuilding_ = false;
};

QCoro::Task<void> showItemEditor(QWidget* context, TallyEditorController& c, int index,
                                 std::function<QList<int>()> rows = {});
QCoro::Task<void> showItemAdder(QWidget* context, TallyEditorController& c, ItemType type,
                                ItemAdderOptions options = {});
