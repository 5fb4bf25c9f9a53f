#pragma once

#include <QString>

class AppLocalizations;

// The names of the annulus rows in the reader's language. The calculations name a conduit
// and a string component in English, as the saved sheets keep them: "Drill Collar (OD:
// 6.250")" and "Open Hole (OD: 8.5") [Open Hole]". Shown in another language, the type and
// the bracketed kind take the catalogue's words for them, "OD:" and "ID:" its marks, and the
// marks with their sizes stand as one left-to-right run; a part the catalogue does not know
// (a remark the crew typed) is shown as stored. In English the name is shown as stored.
QString annulusName(const AppLocalizations& l, const QString& stored);
