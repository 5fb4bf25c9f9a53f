#include "core/l10n/catalogue_texts.h"

#include "core/auth/guest_texts.h"
#include "core/l10n/app_strings.h"
#include "core/routing/route_texts.h"
#include "core/widgets/brand_views.h"
#include "l10n/app_localizations.h"

void installCatalogueTexts() {
  GuestTexts::setProvider([] {
    const AppLocalizations& l = AppStrings::current();
    GuestTexts t;
    t.sheetTitle = l.guestSheetTitle();
    t.createAnAccount = l.createAnAccount();
    t.logIn = l.logIn();
    t.notNow = l.guestNotNow();
    t.reasonSave = l.guestReasonSave();
    t.reasonExport = l.guestReasonExport();
    t.reasonVessio = l.guestReasonVessio();
    t.reasonFiles = l.guestReasonFiles();
    t.reasonAccount = l.guestReasonAccount();
    t.clearData = l.guestClearData();
    t.clearDataBody = l.guestClearDataBody();
    t.cancel = l.cancel();
    return t;
  });
  RouteTexts::setSource([](const char* key) -> QString {
    const AppLocalizations& l = AppStrings::current();
    const QByteArray k(key);
    if (k == "screenLoadFailed") return l.screenLoadFailed();
    if (k == "authRetry") return l.authRetry();
    if (k == "screenNotReady") return l.screenNotReady();
    return {};
  });
  KestroveMark::setTaglineSource([] { return AppStrings::current().appTagline(); });
}
