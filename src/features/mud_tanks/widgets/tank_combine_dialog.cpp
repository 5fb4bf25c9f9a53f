/*
 * Manages the groups of one tank system in a dialog with two views, a list of groups and an
 * editor, with editView_ choosing between them. The start methods fill the edit state (editing_,
 * name_, color_, selected_) and then call _build, which redraws the view in force; a controller
 * change calls it too. Saving, deleting and picking a colour are coroutines started detached, and
 * after waiting they check that the dialog still exists before touching it. The colour picker is a
 * second dialog that hands its choice back to the editor.
 */
#include "features/mud_tanks/widgets/tank_combine_dialog.h"

#include "core/l10n/app_strings.h"
#include "l10n/mud_tank_dialogs_texts.h"

#include "core/diagnostics/detached_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/widgets/tank_icons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void clear(QLayout* layout) { clearLayout(layout); }

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("divider", true);
  line->setFrameShape(QFrame::NoFrame);
  line->setFixedHeight(1);
  return line;
}
}  // namespace

// The picker numbers its buttons by position in this list and lays them out five to a row. The
// entries are opaque ARGB values, which lets the picker compare them with a stored colour
// directly.
const QList<quint32>& GroupManagementDialog::swatches() {
  static const QList<quint32> list{0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3, 0xFF03A9F4,
                                   0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107,
                                   0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF9E9E9E, 0xFF607D8B, 0xFF000000};
  return list;
}

GroupManagementDialog::GroupManagementDialog(MudTankController& controller, QString systemId)
    : TankDialogFrame(500), controller_(&controller), systemId_(std::move(systemId)) {
  setObjectName(QStringLiteral("group_management_dialog"));
  // The title starts empty because _build sets it for the view it shows.
  title_ = titleLabel(QString(), this);
  title_->setObjectName(QStringLiteral("groups_title"));
  header()->addWidget(title_);

  // The two views; only the one shown takes room.
  main_ = new QWidget(content());
  edit_ = new QWidget(content());
  body()->addWidget(main_);
  body()->addWidget(edit_);

  // The main menu.
  auto* mv = new QVBoxLayout(main_);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->setSpacing(10);
  const ColorScheme& cs = schemeInForce();
  auto* create = new QPushButton(tankIcon(TankIcon::add, ColorScheme::or_(cs.onPrimary, Qt::white), 18),
                                 mudTankDialogsTexts(AppStrings::current()).mtdCreateGroup(), main_);
  create->setObjectName(QStringLiteral("groups_create"));
  mv->addWidget(create);
  mv->addWidget(headingLabel(mudTankDialogsTexts(AppStrings::current()).mtdExistingGroups(), main_));
  mv->addWidget(divider(main_));
  groupsList_ = new QVBoxLayout;
  groupsList_->setSpacing(4);
  mv->addLayout(groupsList_);

  // The edit screen.
  auto* ev = new QVBoxLayout(edit_);
  ev->setContentsMargins(0, 0, 0, 0);
  ev->setSpacing(10);
  auto* nameLabel = new QLabel(mudTankDialogsTexts(AppStrings::current()).mtdGroupName(), edit_);
  nameLabel->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
  name_ = new QLineEdit(edit_);
  name_->setObjectName(QStringLiteral("groups_name"));
  nameLabel->setBuddy(name_);
  ev->addWidget(nameLabel);
  ev->addWidget(name_);
  ev->addWidget(headingLabel(mudTankDialogsTexts(AppStrings::current()).mtdGroupColor(), edit_));
  colorBar_ = new QPushButton(mudTankDialogsTexts(AppStrings::current()).mtdPickColor(), edit_);
  colorBar_->setObjectName(QStringLiteral("groups_color"));
  colorBar_->setMinimumHeight(44);
  ev->addWidget(colorBar_);
  ev->addWidget(headingLabel(mudTankDialogsTexts(AppStrings::current()).mtdSelectTanksMin2(), edit_));
  tanksList_ = new QVBoxLayout;
  tanksList_->setSpacing(2);
  ev->addLayout(tanksList_);

  // The three buttons are made once for both views, and _build shows those that belong to the
  // current one.
  close_ = addAction(mudTankDialogsTexts(AppStrings::current()).mtdClose(), QStringLiteral("groups_close"), false);
  cancel_ = addAction(mudTankDialogsTexts(AppStrings::current()).mtdCancel(), QStringLiteral("groups_cancel"), false);
  save_ = addAction(mudTankDialogsTexts(AppStrings::current()).mtdSave(), QStringLiteral("groups_save"), true);

  connect(create, &QPushButton::clicked, this, &GroupManagementDialog::_startAdd);
  connect(close_, &QPushButton::clicked, this, &DialogBody::dismiss);
  // Leaving the editor does not clear the edit state; _startAdd and _startEdit overwrite the whole
  // of it before the editor shows again.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    editView_ = false;
    _build();
  });
  connect(save_, &QPushButton::clicked, this, [this] { startDetached(_saveGroup(), QStringLiteral("Mud tanks")); });
  connect(colorBar_, &QPushButton::clicked, this, [this] { startDetached(_pickColor(), QStringLiteral("Mud tanks")); });
  // Connected after save_ exists, because _refreshSave uses it without a test.
  connect(name_, &QLineEdit::textChanged, this, &GroupManagementDialog::_refreshSave);
  // A change in the controller redraws an open editor as well. The typed name, colour and ticks
  // survive because they live in name_, color_ and selected_, outside the rows that are rebuilt.
  connect(&controller, &ChangeNotifier::changed, this, &GroupManagementDialog::_build);
  _build();
}

// The task completes when the dialog is done. It brings no result, since changes go to the
// controller while the dialog is open.
QCoro::Task<void> GroupManagementDialog::show(QWidget* context, MudTankController& controller, QString systemId) {
  auto shown = showDialog<GroupManagementDialog>(context, controller, std::move(systemId));
  co_await shown;
}

bool GroupManagementDialog::isEditing() const { return editView_; }

// The single point of refresh: callers change the state first and then call this. The view is
// filled before it becomes visible, and relayout() comes last so that it works with the final
// contents and buttons.
void GroupManagementDialog::_build() {
  if (editView_) _buildEdit();
  else _buildMain();
  main_->setVisible(!editView_);
  edit_->setVisible(editView_);
  close_->setVisible(!editView_);
  cancel_->setVisible(editView_);
  save_->setVisible(editView_);
  _refreshSave();
  alignLabelsToStart(this);
  relayout();
}

void GroupManagementDialog::_buildMain() {
  title_->setText(mudTankDialogsTexts(AppStrings::current()).mtdGroupManagement());
  clear(groupsList_);
  // With no controller or no such system the list is simply empty, and the view shows the hint for
  // no groups.
  const MudTankSystem* s = controller_ ? controller_->systemById(systemId_) : nullptr;
  const QList<TankGroupDefinition> groups = s ? s->groups : QList<TankGroupDefinition>();
  const ColorScheme& cs = schemeInForce();
  if (groups.isEmpty()) {
    auto* none = hintLabel(mudTankDialogsTexts(AppStrings::current()).mtdNoGroups(), main_);
    none->setObjectName(QStringLiteral("groups_none"));
    groupsList_->addWidget(none);
    // A new child widget starts hidden, and Qt layouts give hidden widgets no room. It is shown
    // here so that it counts when _build reaches relayout(); the rows below do the same.
    none->show();
    return;
  }
  for (int i = 0; i < groups.size(); ++i) {
    const TankGroupDefinition g = groups[i];
    if (i > 0) {
      QFrame* line = divider(main_);
      groupsList_->addWidget(line);
      line->show();
    }
    auto* row = new QWidget(main_);
    row->setObjectName(QStringLiteral("groups_row_") + g.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 2, 0, 2);
    h->setSpacing(10);
    auto* dot = new QLabel(row);
    dot->setFixedSize(18, 18);
    // HexArgb keeps the alpha of the stored colour. A radius of 9 on an 18 px label makes the dot
    // round.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(g.color().name(QColor::HexArgb)));
    auto* name = new QLabel(g.name, row);
    // Group names are typed by the user; without this a QLabel would guess the format and could
    // render a name containing tags as rich text.
    name->setTextFormat(Qt::PlainText);
    auto* edit = new QToolButton(row);
    edit->setObjectName(QStringLiteral("groups_edit_") + g.id);
    edit->setIcon(tankIcon(TankIcon::edit, tankcolors::ink(cs), 20));
    edit->setAutoRaise(true);
    edit->setToolTip(mudTankDialogsTexts(AppStrings::current()).mtdEdit());
    auto* del = new QToolButton(row);
    del->setObjectName(QStringLiteral("groups_delete_") + g.id);
    del->setIcon(tankIcon(TankIcon::bin, tankcolors::error(cs), 20));
    del->setAutoRaise(true);
    del->setToolTip(mudTankDialogsTexts(AppStrings::current()).mtdDelete());
    h->addWidget(dot);
    h->addWidget(name, 1);
    h->addWidget(edit);
    h->addWidget(del);
    groupsList_->addWidget(row);
    row->show();
    // The handlers run long after this pass of the loop, so they capture their own copy of the id.
    const QString id = g.id;
    connect(edit, &QToolButton::clicked, this, [this, id] { _startEdit(id); });
    connect(del, &QToolButton::clicked, this,
            [this, id] { startDetached(_deleteGroup(id), QStringLiteral("Mud tanks")); });
  }
}

void GroupManagementDialog::_buildEdit() {
  title_->setText(editing_ ? mudTankDialogsTexts(AppStrings::current()).mtdEditGroup()
                           : mudTankDialogsTexts(AppStrings::current()).mtdCreateGroup());
  // color_ is 64 bits wide and the mask keeps the low 32 as ARGB. A colour held as a negative
  // number comes out right too: -1 becomes 0xFFFFFFFF, opaque white.
  const QColor c = QColor::fromRgba(static_cast<QRgb>(color_ & 0xFFFFFFFF));
  // White on the colour, unless the colour is too light to read it (a light amber or yellow).
  const QColor ink = contrastRatio(Qt::white, c) >= 2.5 ? QColor(Qt::white) : QColor(0xFF1C1B1F);
  colorBar_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; font-weight: 600; }")
          .arg(c.name(QColor::HexArgb), ink.name()));
  // The tank rows are rebuilt from the controller's current tanks, with their ticks taken from
  // selected_.
  clear(tanksList_);
  const MudTankSystem* s = controller_ ? controller_->systemById(systemId_) : nullptr;
  const QList<MudTank> tanks = s ? s->tanks : QList<MudTank>();
  for (const MudTank& t : tanks) {
    auto* line = new QWidget(edit_);
    auto* v = new QVBoxLayout(line);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(0);
    auto* box = new QCheckBox(t.name, line);
    box->setObjectName(QStringLiteral("groups_tank_") + t.id);
    // Set before toggled is connected, so restoring a tick does not run the handler.
    box->setChecked(selected_.contains(t.id));
    v->addWidget(box);
    // Tells the user that ticking this tank concerns one that already has a group. When creating,
    // that is any combined tank; when editing group A, a member of B gets the note and a member of
    // A does not. The order of the tests matters, since both optionals are dereferenced only after
    // their checks.
    const bool elsewhere = t.isCombined() && (!editing_ || *t.groupId != *editing_);
    if (elsewhere) {
      auto* note = new QLabel(mudTankDialogsTexts(AppStrings::current()).mtdInAnotherGroup(), line);
      note->setObjectName(QStringLiteral("groups_moved_") + t.id);
      note->setProperty("tone", "accent-orange");
      note->setStyleSheet(QStringLiteral("font-size: 11px;"));
      note->setIndent(26);  // under the box's text, on whichever side the box stands
      v->addWidget(note);
    }
    tanksList_->addWidget(line);
    line->show();
    const QString id = t.id;
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
      // Ids are kept free of duplicates because _refreshSave and _saveGroup count them: one tank
      // entered twice would pass for the minimum of two.
      if (on && !selected_.contains(id)) selected_ << id;
      if (!on) selected_.removeAll(id);
      _refreshSave();
    });
  }
}

// Runs after a redraw, on each change of the name and on each tick, so the button follows the
// state without a separate flag. One tank is not enough to form a group.
void GroupManagementDialog::_refreshSave() {
  // A name of blanks counts as a name; the name is kept as typed.
  save_->setEnabled(!name_->text().isEmpty() && selected_.size() >= 2);
}

void GroupManagementDialog::_startAdd() {
  // An empty editing_ marks a new group; it decides the title, the notes beside the tanks and
  // which controller call _saveGroup makes.
  editing_.reset();
  name_->clear();
  // rgba() is unsigned, so the widened value is not negative and carries the alpha in its top
  // byte.
  color_ = static_cast<qint64>(AppColorScheme::accent(schemeInForce(), AppAccent::amber).rgba());
  selected_.clear();
  editView_ = true;
  _build();
}

void GroupManagementDialog::_startEdit(const QString& groupId) {
  const MudTankSystem* s = controller_ ? controller_->systemById(systemId_) : nullptr;
  // The group may have gone since its row was drawn; the dialog then stays in its present view
  // with its state untouched.
  if (!s) return;
  const int g = s->indexOfGroup(groupId);
  if (g < 0) return;
  editing_ = groupId;
  name_->setText(s->groups[g].name);
  color_ = s->groups[g].colorInt;
  selected_.clear();
  // The ticks start from the tanks that carry this group's id, so saving without a change passes
  // on the same members.
  for (const auto& t : s->tanks)
    if (t.groupId == groupId) selected_ << t.id;
  editView_ = true;
  _build();
}

// The id is taken by value because the coroutine may still need it after the click handler has
// returned.
QCoro::Task<void> GroupManagementDialog::_deleteGroup(QString groupId) {
  QPointer<GroupManagementDialog> self(this);
  if (!controller_) co_return;
  auto removal = controller_->deleteGroup(systemId_, groupId);
  co_await removal;
  // The dialog can be destroyed during the wait, and the QPointer is then null. Calling _build
  // without this test would use a dead object.
  if (self) _build();
}

QCoro::Task<void> GroupManagementDialog::_saveGroup() {
  QPointer<GroupManagementDialog> self(this);
  // Repeats the conditions of _refreshSave, so the rule holds however this is started.
  if (!controller_ || name_->text().isEmpty() || selected_.size() < 2) co_return;
  const QString name = name_->text();
  // The two calls take the same name, colour and tanks in a different order, so take care when
  // changing either.
  if (editing_) {
    auto update = controller_->updateGroup(systemId_, *editing_, name, color_, selected_);
    co_await update;
  } else {
    auto combine = controller_->combineTanks(systemId_, selected_, color_, name);
    co_await combine;
  }
  if (!self) co_return;
  // The editor stays in force until the controller call has completed, so a change notice arriving
  // in the meantime redraws the editor and not the list.
  editView_ = false;
  _build();
}

QCoro::Task<void> GroupManagementDialog::_pickColor() {
  QPointer<GroupManagementDialog> self(this);
  auto picked = showDialog<GroupColorPicker>(this, color_);
  const std::optional<qint64> c = co_await picked;
  // No value means the picker was closed without a choice, and the colour stays as it was.
  if (!self || !c) co_return;
  color_ = *c;
  // Repaints the colour button; the name and the ticks are not affected.
  _build();
}

GroupColorPicker::GroupColorPicker(qint64 current) : TankDialogFrame(360) {
  setObjectName(QStringLiteral("group_color_picker"));
  header()->addWidget(titleLabel(mudTankDialogsTexts(AppStrings::current()).mtdGroupColor(), this));
  auto* block = new QWidget(content());
  auto* grid = new QGridLayout(block);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  const QList<quint32>& list = GroupManagementDialog::swatches();
  for (int i = 0; i < list.size(); ++i) {
    const quint32 argb = list[i];
    const QColor c = QColor::fromRgba(argb);
    auto* b = new QToolButton(block);
    b->setObjectName(QStringLiteral("swatch_%1").arg(i));
    b->setFixedSize(44, 44);
    // Compares the low 32 bits, as _buildEdit does. A colour that is not among the swatches leaves
    // them all unmarked.
    const bool marked = (current & 0xFFFFFFFF) == argb;
    b->setCheckable(true);
    b->setChecked(marked);
    if (marked)
      b->setIcon(tankIcon(TankIcon::checkCircle, contrastRatio(c, Qt::white) > 2.5 ? Qt::white : Qt::black, 26));
    b->setIconSize(QSize(26, 26));
    // Half of the 44 px side as radius makes the swatch a circle. The marked one also gets a ring
    // in the ink colour.
    b->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border-radius: 22px; border: %2; }")
            .arg(c.name(), marked ? QStringLiteral("3px solid %1").arg(tankcolors::ink(schemeInForce()).name())
                                  : QStringLiteral("none")));
    // Row and column follow from the index: swatch 13 lands in row 2, column 3, both counted from
    // 0.
    grid->addWidget(b, i / 5, i % 5);
    // One click both chooses and closes. The value is widened to qint64 before it goes into the
    // QVariant, the type _pickColor receives and color_ holds.
    connect(b, &QToolButton::clicked, this, [this, argb] { finish(QVariant::fromValue(static_cast<qint64>(argb))); });
  }
  body()->addWidget(block);
  auto* cancel =
      addAction(mudTankDialogsTexts(AppStrings::current()).mtdCancel(), QStringLiteral("swatch_cancel"), false);
  connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
}
