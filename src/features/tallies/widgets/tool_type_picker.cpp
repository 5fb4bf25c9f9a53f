/*
 * Shows the tool types as chips in a bottom sheet, grouped and filtered by a search, and answers
 * with the one picked. The user's own components stand among them and are added, edited or deleted
 * in a second dialog. pickToolType awaits the sheet, which a tapped chip finishes with a ToolPick.
 * Edits run as detached coroutines that write to the settings store, and the store's change signal
 * makes the picker build its list again, so the picker keeps no copy of the components.
 */
#include "features/tallies/widgets/tool_type_picker.h"

#include "core/diagnostics/detached_task.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/widgets/tally_icons.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "features/tallies/widgets/tally_prompt_parts.h"
#include "features/tallies/widgets/tally_search_field.h"
#include "l10n/grid_view_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_rows_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tallyprompt;

namespace {

const AppLocalizations& textsOf(const QWidget* w) { return l10n::stringsFor(w); }

// A BHA is offered the full set of types, any other kind this fixed list. The picker and the
// component dialog both ask here, so a component's possible bases match the types on show.
QList<ItemType> offeredTypes(TallyKind kind) {
  if (kind == TallyKind::bha) {
    const auto& all = allItemTypes();
    return QList<ItemType>(all.begin(), all.end());
  }
  using T = ItemType;
  return {T::joint,       T::pup,         T::landingJoint,  T::markerJoint, T::tubing,       T::floatShoe,
          T::guideShoe,   T::floatCollar, T::landingCollar, T::stageTool,   T::casingHanger, T::crossover,
          T::linerHanger, T::packer,      T::runningTool,   T::custom};
}

// Both lists name the same groups in a different order. _build walks this list, so a group left
// out of it would hide its types even though offeredTypes has them.
QList<ItemGroup> groupOrder(TallyKind kind) {
  using G = ItemGroup;
  if (kind == TallyKind::bha)
    return {G::bitCutting, G::directional, G::stabilisation, G::weight, G::jars,           G::subs,
            G::fishing,    G::completion,  G::other,         G::pipe,   G::casingAccessory};
  return {G::pipe, G::casingAccessory, G::bitCutting, G::directional, G::stabilisation, G::weight, G::jars,
          G::subs, G::fishing,         G::completion, G::other};
}

// An own component's name and base, or a delete.
class ComponentDialog : public DialogBody {
 public:
  using Result = QString;  // "save" or "delete"
  ComponentDialog(TallyKind kind, const QString& name, ItemType base, bool editing) : name(name), base(base) {
    setObjectName(QStringLiteral("componentDialog"));
    setMaxBodyWidth(420);
    const AppLocalizations& l = textsOf(this);
    const ColorScheme& cs = schemeInForce();
    auto* v = new QVBoxLayout(this);
    v->addWidget(title(editing ? tallyStringsTexts(l).tlyToolEdit() : tallyRowsTexts(l).tlyToolAdd(), this));
    // A bare `name` in this constructor is the parameter, so the callback reaches the member
    // through `this`.
    auto* field = new TallyTextField(
        tallyStringsTexts(l).tlyToolName(), name, [this](const QString& t) { this->name = t; },
        {.hint = tallyStringsTexts(l).tlyToolNameHint(), .autofocus = true}, this);
    field->entry()->setObjectName(QStringLiteral("component-name"));
    v->addWidget(field);
    v->addWidget(new QLabel(tallyStringsTexts(l).tlyToolWorksLike(), this));
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("component-base"));
    for (ItemType t : offeredTypes(kind)) {
      box->addItem(tallyIcon(ItemTypeLabels::icon(t), cs.primary),
                   ItemTypeLabels::label(t, l) + QStringLiteral(" \u00B7 ") + ItemGroupLabels::label(groupOf(t), l),
                   static_cast<int>(t));
      if (t == base) box->setCurrentIndex(box->count() - 1);
    }
    // Connected only once the box is filled: adding the first item to an empty combo box selects
    // it, and an earlier connection would overwrite `base` with that type.
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box](int i) { this->base = ItemType(box->itemData(i).toInt()); });
    v->addWidget(box);
    v->addWidget(hint(tallyStringsTexts(l).tlyToolWorksLikeHint(), this));
    auto* row = buttonRow(v);
    if (editing) {
      auto* del = flat(gridViewTexts(l).gridDelete(), QStringLiteral("component-delete"), this);
      setStyleColour(del, "tone", cs.error, 100);
      connect(del, &QPushButton::clicked, this, [this] { finish(QStringLiteral("delete")); });
      // Inserted at the very start, ahead of what buttonRow put there, so Delete stands apart from
      // Cancel and Save.
      row->insertWidget(0, del);
    }
    auto* cancel = flat(settingsSharedTexts(l).cancel(), QStringLiteral("cancel"), this);
    auto* save = filled(gridViewTexts(l).gridSave(), QStringLiteral("component-save"), this);
    row->addWidget(cancel);
    row->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
    connect(save, &QPushButton::clicked, this, [this] { finish(QStringLiteral("save")); });
  }
  // These follow the inputs as the user changes them. The dialog's result says only "save" or
  // "delete", so editComponent copies the entered values from here.
  QString name;
  ItemType base;
};

class ToolTypePicker : public DialogBody {
 public:
  using Result = ToolPick;
  ToolTypePicker(TallyKind kind, std::optional<ItemType> selected) : kind_(kind), selected_(selected) {
    setObjectName(QStringLiteral("toolTypePicker"));
    setPresentation(Presentation::bottomSheet);
    const AppLocalizations& l = textsOf(this);
    const ColorScheme& cs = schemeInForce();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new TallySheetHeader(
        kind == TallyKind::bha ? talliesHomeTexts(l).tlyAddTool() : talliesHomeTexts(l).tlyAddRow(), {}, {}, {}, this);
    header->onClose = [this] { dismiss(); };
    v->addWidget(header);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(16, 8, 16, 0);
    search_ = tallySearchField(this, QStringLiteral("tool-search"), cs.onSurfaceVariant, 24,
                               tallyStringsTexts(l).tlyToolSearch());
    // Each change of the text rebuilds the list, because _build does the filtering while it makes
    // the chips.
    connect(search_, &QLineEdit::textChanged, this, [this] { _build(); });
    top->addWidget(search_, 1);
    auto* add = flat(tallyRowsTexts(l).tlyToolAdd(), QStringLiteral("tool-add"), this);
    add->setIcon(tallyIcon(TallyGlyph::add, cs.primary));
    connect(add, &QPushButton::clicked, this,
            [this] { startDetached(editComponent(std::nullopt), QStringLiteral("Component")); });
    top->addWidget(add);
    v->addLayout(top);
    list_ = tallyprompt::scrollBody(v, this);
    // Following the store shows a saved or deleted component at once, wherever the change was
    // made.
    connect(&TallySettingsStore::instance(), &ChangeNotifier::changed, this, [this] { _build(); });
    // Comes last, since _build reads search_ and fills list_, and both must exist by then.
    _build();
  }

  // Adds a component when `tool` is empty and edits that one otherwise. It is taken by value
  // because the coroutine goes on after the caller's own copy may be gone.
  QCoro::Task<void> editComponent(std::optional<CustomTool> tool) {
    // The picker may be destroyed while the dialog is awaited, so `self` is tested before it is
    // used again.
    QPointer<ToolTypePicker> self(this);
    // A new component starts from the search: " reamer " typed there prefills the name "reamer",
    // with custom as the base type.
    const QString name = tool ? tool->name : search_->text().trimmed();
    const ItemType base = tool ? tool->base : ItemType::custom;
    auto* d = new ComponentDialog(kind_, name, base, tool.has_value());
    auto state = std::make_shared<std::pair<QString, ItemType>>();
    // The entered values are copied out as the dialog finishes, while it surely exists; after the
    // await `d` is not touched.
    connect(d, &DialogBody::finished, d, [d, state](const QVariant&) { *state = {d->name, d->base}; });
    const QVariant answer = co_await presentDialog(this, d);
    // An invalid answer means that neither Save nor Delete ended the dialog, so nothing is
    // written.
    if (!answer.isValid()) co_return;
    // Read after the await, not before it, so settings changed while the dialog was open are not
    // overwritten with old ones.
    TallySettings s = TallySettingsStore::instance().settings();
    QList<CustomTool> list = s.customTools;
    if (answer.toString() == QLatin1String("delete") && tool) {
      // Goes by id, so another component with the same name stays.
      list.removeIf([&](const CustomTool& t) { return t.id == tool->id; });
    } else if (answer.toString() == QLatin1String("save")) {
      const QString n = state->first.trimmed();
      // A name made only of spaces ends the edit without saving.
      if (n.isEmpty()) co_return;
      // An edit passes its old id on, which lets the loop below replace the entry where it stands
      // and keep the list's order.
      const CustomTool made = CustomTool::make(n, state->second, tool ? tool->id : QString());
      bool replaced = false;
      for (CustomTool& t : list)
        if (t.id == made.id) {
          t = made;
          replaced = true;
        }
      // Adds a new component, and also puts back an edited one whose entry was removed from the
      // store in the meantime.
      if (!replaced) list.append(made);
    } else {
      co_return;
    }
    s.customTools = list;
    TallySettingsStore::instance().update(s);
    if (self) self->_build();
  }

  void setQuery(const QString& q) { search_->setText(q); }

 private:
  void _build() {
    clearLayout(list_);
    const AppLocalizations& l = textsOf(this);
    const ColorScheme& cs = schemeInForce();
    const QString q = search_->text().trimmed().toLower();
    // A match on the group's label keeps the whole group: under a heading "Jars", typing "jar"
    // shows each offered type in it, whatever its own label.
    auto hit = [&](const QString& label, ItemGroup g) {
      return q.isEmpty() || label.toLower().contains(q) || ItemGroupLabels::label(g, l).toLower().contains(q);
    };
    const QList<ItemType> offered = offeredTypes(kind_);
    const QList<CustomTool>& own = TallySettingsStore::instance().settings().customTools;
    bool any = false;
    for (ItemGroup g : groupOrder(kind_)) {
      QList<QWidget*> chips;
      for (ItemType t : offered) {
        if (groupOf(t) != g || !hit(ItemTypeLabels::label(t, l), g)) continue;
        auto* chip = new TallyChip(TallyChip::Kind::choice, QStringLiteral("tool-") + ::nameOf(t));
        chip->setLook(ItemTypeLabels::icon(t), cs.primary, ItemTypeLabels::label(t, l));
        // An empty `selected_` equals no type, so without a selection no chip is marked.
        chip->setSelected(selected_ == t);
        // A standard type answers with an empty name; an own component sends its name along with
        // its base type.
        connect(chip, &QToolButton::clicked, this, [this, t] { finish(QVariant::fromValue(ToolPick{QString(), t})); });
        chips << chip;
      }
      for (const CustomTool& ct : own) {
        // An own component is listed in the group of its base type, and left out when this kind of
        // tally does not offer that base.
        if (!offered.contains(ct.base) || groupOf(ct.base) != g || !hit(ct.name, g)) continue;
        auto* chip = new TallyChip(TallyChip::Kind::filter, QStringLiteral("own-") + ct.id);
        chip->setLook(ItemTypeLabels::icon(ct.base), cs.tertiary, ct.name);
        // Added after setLook and to the sheet already there, so the tint joins the chip's own
        // style instead of replacing it.
        chip->setStyleSheet(
            chip->styleSheet() +
            QStringLiteral("QToolButton{background:%1;}").arg(tallyui::css(tallyui::withAlpha(cs.tertiary, 0.14))));
        // A tap picks it; holding it edits it.
        auto* hold = new QTimer(chip);
        hold->setSingleShot(true);
        hold->setInterval(500);
        // Shared by the handlers below: a press clears it, the timeout sets it and the click reads
        // it. Letting go after 200 ms picks the component; after 600 ms the editor has opened and
        // the click is ignored.
        auto held = std::make_shared<bool>(false);
        connect(chip, &QToolButton::pressed, hold, [hold, held] {
          *held = false;
          hold->start();
        });
        // `ct` is captured by value, because the loop's reference is no longer valid when the
        // timer fires.
        connect(hold, &QTimer::timeout, this, [this, ct, held] {
          *held = true;
          startDetached(editComponent(ct), QStringLiteral("Component"));
        });
        // Qt emits released before clicked, so the timer has stopped by the time a short tap
        // finishes the picker.
        connect(chip, &QToolButton::released, hold, &QTimer::stop);
        connect(chip, &QToolButton::clicked, this, [this, ct, held] {
          if (!*held) finish(QVariant::fromValue(ToolPick{ct.name, ct.base}));
        });
        chips << chip;
      }
      // Skipped before the heading is made, so a group without hits leaves no empty section.
      if (chips.isEmpty()) continue;
      any = true;
      auto* head = tallyui::label(this, QStringLiteral("group-") + ::nameOf(g), 13, 700, cs.primary);
      head->setText(ItemGroupLabels::label(g, l));
      list_->addWidget(head);
      auto* wrap = new QWidget(this);
      auto* flow = new FlowLayout(wrap, 8);
      for (QWidget* c : chips) flow->addWidget(c);
      list_->addWidget(wrap);
      list_->addSpacing(8);
    }
    if (!any) {
      auto* none = new QLabel(talliesHomeTexts(l).tlySideNoMatch(), this);
      none->setObjectName(QStringLiteral("tool-none"));
      none->setAlignment(Qt::AlignCenter);
      list_->addWidget(none);
      // The label is fixed from the current search, and a click makes editComponent read the same
      // field for the name. Any change of the text rebuilds this button, so the two agree.
      auto* add = filled(tallyStringsTexts(l).tlyToolAddNamed(search_->text().trimmed()),
                         QStringLiteral("tool-addNamed"), this);
      connect(add, &QPushButton::clicked, this,
              [this] { startDetached(editComponent(std::nullopt), QStringLiteral("Component")); });
      list_->addWidget(add, 0, Qt::AlignHCenter);
    } else if (!own.isEmpty()) {
      // `own` is the whole stored list, so the note also shows when the search or the tally's kind
      // hides those components.
      auto* note = hint(tallyStringsTexts(l).tlyToolMineHint(), this);
      note->setAlignment(Qt::AlignCenter);
      list_->addWidget(note);
    }
    // Takes up the spare height, so a short list stays at the top of the sheet.
    list_->addStretch(1);
  }

  TallyKind kind_;
  std::optional<ItemType> selected_;
  QLineEdit* search_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<ToolPick>> pickToolType(QWidget* context, TallyKind kind, std::optional<ItemType> selected) {
  const QVariant v = co_await showTallySheet(context, new ToolTypePicker(kind, selected), true);
  // A dismissed sheet and an answer that is not a ToolPick both come back as nullopt, so callers
  // have one case to handle.
  if (!v.isValid() || !v.canConvert<ToolPick>()) co_return std::nullopt;
  co_return v.value<ToolPick>();
}
