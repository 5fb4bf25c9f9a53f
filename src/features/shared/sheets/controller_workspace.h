#pragma once

#include "core/runtime/change_notifier.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class AutoSaveMixin;

// A sheet's workspace over the sheet's controller, which may go before the workspace (the
// classic kill sheet's lives as long as its screen): the saved name, the state, the
// notifier and the draft are the controller's, and those of an empty sheet once it has gone.
// `Base` is the workspace the kind builds on (a HubSheetWorkspace).
template <class Base, class Controller>
class ControllerWorkspace : public Base {
 public:
  // The controller's members that answer the sheet's saved name and whether it has changes
  // not saved yet.
  struct Answers {
    const std::optional<QString>& (Controller::*sheetName)() const;
    bool (Controller::*isDirty)() const;
  };

  std::optional<QString> sheetName() const override {
    return controller_ ? ((*controller_).*answers_.sheetName)() : std::nullopt;
  }
  bool isDirty() const override { return controller_ && ((*controller_).*answers_.isDirty)(); }
  bool hasData() const override { return controller_ && controller_->hasData(); }
  ChangeNotifier& listenable() override { return controller_ ? static_cast<ChangeNotifier&>(*controller_) : orphan_; }
  AutoSaveMixin* autoSave() override { return controller_.data(); }

 protected:
  template <class... BaseArgs>
  ControllerWorkspace(Controller& controller, Answers answers, BaseArgs&&... base)
      : Base(std::forward<BaseArgs>(base)...), controller_(&controller), answers_(answers) {}

  QPointer<Controller> controller_;
  // Stands in for the controller's notifier once the controller has gone.
  ChangeNotifier orphan_;

 private:
  Answers answers_;
};
