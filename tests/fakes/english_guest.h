#pragma once

// A guest on an English device with in-memory preferences, the app's language controller
// made afresh, as the screens meet it on a first start. On tear-down the language picked
// is dropped and the device, the controller and the layout direction go back as they were.

#include "core/auth/app_owner.h"
#include "core/cloud/firebase_ready.h"
#include "core/l10n/locale_controller.h"
#include "fakes/memory_preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <optional>

template <typename Base = ::testing::Test>
class EnglishGuestOf : public Base {
 protected:
  void SetUp() override {
    prefs.install();
    FirebaseReady::resetForTesting();
    AppOwner::set(AppOwner::kGuest);
    LocaleController::setDeviceLanguages(QStringList{"en-US"});
    LocaleController::resetInstance();
  }
  void TearDown() override {
    LocaleController::instance().select(nullptr);
    restoreDevice();
  }
  // The device's languages, the controller and the layout direction as they were.
  static void restoreDevice() {
    LocaleController::setDeviceLanguages(std::nullopt);
    LocaleController::resetInstance();
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }

  MemoryPreferences prefs;
};

using EnglishGuest = EnglishGuestOf<>;
