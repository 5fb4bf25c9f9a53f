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

  bool adding() const { return _adding; }
  int index() const { return _index; }
  const StringItem& draft() const { return _draft; }
  int addedCount() const { return _added; }
  bool lengthMissing() const { return _lengthMissing; }
  const QHash<QString, QString>& errors() const { return _errors; }
  bool dirty() const;
  // The list index at which the next new row goes; none: the end.
  std::optional<int> insertIndex() const;
  // The field of an entry-field key ("length", "serial", "custom:<id>", ...), when shown.
  TallyTextField* field(const QString& key) const { return _fields.value(key); }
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

  QPointer<TallyEditorController> _cp;
  TallyEditorController& _c;
  bool _adding;
  int _index = -1;
  std::function<QList<int>()> _rows;
  ItemType _type = ItemType::joint;
  ItemAdderOptions _opts;
  StringItem _draft;
  int _added = 0;
  bool _atTop = false;
  int _topCount = 0;
  bool _showAll = false;
  bool _lengthMissing = false;
  QHash<QString, QString> _errors;
  QHash<QString, TallyTextField*> _fields;
  QVBoxLayout* _layout = nullptr;
  QWidget* _content = nullptr;
  SaveGuard* _guard = nullptr;
  bool _rebuilding = false;
};

QCoro::Task<void> showItemEditor(QWidget* context, TallyEditorController& c, int index,
                                 std::function<QList<int>()> rows = {});
QCoro::Task<void> showItemAdder(QWidget* context, TallyEditorController& c, ItemType type,
                                ItemAdderOptions options = {});
