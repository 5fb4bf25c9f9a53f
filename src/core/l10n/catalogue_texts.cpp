#include "core/l10n/catalogue_texts.h"

#include "core/auth/guest_texts.h"
#include "core/l10n/app_strings.h"
#include "core/routing/route_texts.h"
#include "core/widgets/brand_views.h"
#include "l10n/placeholders_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/sign_in_texts.h"

void installCatalogueTexts() {
  GuestTexts::setProvider([] {
    const AppLocalizations& l = AppStrings::current();
    GuestTexts t;
    t.sheetTitle = signInTexts(l).guestSheetTitle();
    t.createAnAccount = signInTexts(l).createAnAccount();
    t.logIn = signInTexts(l).logIn();
    t.notNow = signInTexts(l).guestNotNow();
    t.reasonSave = signInTexts(l).guestReasonSave();
    t.reasonExport = signInTexts(l).guestReasonExport();
    t.reasonVessio = signInTexts(l).guestReasonVessio();
    t.reasonFiles = signInTexts(l).guestReasonFiles();
    t.reasonAccount = signInTexts(l).guestReasonAccount();
    t.clearData = signInTexts(l).guestClearData();
    t.clearDataBody = signInTexts(l).guestClearDataBody();
    t.cancel = settingsSharedTexts(l).cancel();
    return t;
  });
  RouteTexts::setSource([](const char* key) -> QString {
    const AppLocalizations& l = AppStrings::current();
    const QByteArray k(key);
    if (k == "screenLoadFailed") return settingsSharedTexts(l).screenLoadFailed();
    if (k == "authRetry") return signInTexts(l).authRetry();
    if (k == "screenNotReady") return placeholdersTexts(l).screenNotReady();
    return {};
  });
  KestroveMark::setTaglineSource([] { return settingsSharedTexts(AppStrings::current()).appTagline(); });
}
