#!/usr/bin/env python3
"""The call-site rewrite of split_catalogue.py on small sources: the receivers it must
wrap, the code it must leave alone, and a second run that changes nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import split_catalogue as sc  # noqa: E402


class FakeCatalogue:
    def __init__(self, group_of):
        self.group_of = group_of
        self.groups = sorted(set(group_of.values()))
        self.accessors = {sc.group_accessor(g): g for g in self.groups}
        self.plain = set(group_of) - {"tripRows"}  # tripRows takes a count


CAT = FakeCatalogue({"tripTitle": "tripSheets", "tripRows": "tripSheets", "ksTitle": "killSheets", "cancel": "commonLabels"})
FOREIGN = {"cancel"}
VARS = {"l", "s", "c", "words", "strings"}
FUNCS = set(sc.KNOWN_FUNCS) | {"words"}


def run(text, cat=CAT):
    notes = []
    out = text
    for _ in range(4):
        again = sc.rewrite(out, cat, FOREIGN, VARS, FUNCS, notes, "x.cpp")
        if again == out:
            break
        out = again
    return sc.fix_includes(out, cat, FOREIGN, notes, "x.cpp")


def run_all(text, cat=CAT):
    """As the script runs a file: the whole-class uses first, then the calls and includes."""
    notes = []
    vars_, funcs = sc.bound_names([sc.mask(text)])
    vars_ |= VARS
    funcs |= FUNCS
    out = sc.rewrite_whole_uses(text, cat, vars_, funcs, notes, "x.cpp")
    for _ in range(4):
        again = sc.rewrite(out, cat, FOREIGN, vars_, funcs, notes, "x.cpp")
        if again == out:
            break
        out = again
    return sc.fix_includes(out, cat, FOREIGN, notes, "x.cpp")


class Rewrite(unittest.TestCase):
    def test_calls(self):
        cases = [
            ("l.tripTitle()", "tripSheetsTexts(l).tripTitle()"),
            ("p->tripTitle()", "tripSheetsTexts(*p).tripTitle()"),
            ("l10n::stringsFor(this).ksTitle()", "killSheetsTexts(l10n::stringsFor(this)).ksTitle()"),
            ("AppStrings::current().tripRows(3)", "tripSheetsTexts(AppStrings::current()).tripRows(3)"),
            ("b.words.ksTitle()", "killSheetsTexts(b.words).ksTitle()"),
            ("ink_.strings->ksTitle()", "killSheetsTexts(*ink_.strings).ksTitle()"),
            ("words().ksTitle()", "killSheetsTexts(words()).ksTitle()"),
            ("return l.ksTitle();", "return killSheetsTexts(l).ksTitle();"),
            ("return (l).ksTitle();", "return killSheetsTexts((l)).ksTitle();"),
            ("l.tripRows(l.ksTitle().size())", "tripSheetsTexts(l).tripRows(killSheetsTexts(l).ksTitle().size())"),
            ("f(l.tripTitle(), s.ksTitle())", "f(tripSheetsTexts(l).tripTitle(), killSheetsTexts(s).ksTitle())"),
            ("l10n::stringsFor(this)\n      .ksTitle()", "killSheetsTexts(l10n::stringsFor(this))\n      .ksTitle()"),
            ("l.cancel()", "commonLabelsTexts(l).cancel()"),
            ("s.localeName()", "localeNameOf(s)"),
            ("strings->localeName()", "localeNameOf(*strings)"),
        ]
        for before, after in cases:
            with self.subTest(before=before):
                src = sc.UMBRELLA + "\nvoid f(const AppLocalizations& l) { " + before + " }\n"
                out = run(src)
                self.assertIn(after, out)
                self.assertEqual(run(out), out, "a second run changes nothing")

    def test_left_alone(self):
        cases = [
            "// l.tripTitle() in a comment",
            'QString t = "l.tripTitle()";',
            "dialog.cancel();",          # another class's member of the same name
            "job->cancel();",
            "c.cancel();",               # a short name bound to a catalogue in other files only
            "rect.tripTitleX();",        # not a key
            "tripSheetsTexts(l).tripTitle();",
        ]
        for code in cases:
            with self.subTest(code=code):
                src = '#include "l10n/trip_sheets_texts.h"\nvoid f() { tripSheetsTexts(l).tripRows(2); ' + code + "\n}\n"
                self.assertEqual(run(src), src)

    def test_moved_key_follows_its_group(self):
        moved = FakeCatalogue({"tripTitle": "killSheets", "ksTitle": "killSheets"})
        src = '#include "l10n/trip_sheets_texts.h"\nvoid f() { tripSheetsTexts(l).tripTitle(); }\n'
        out = run(src, moved)
        self.assertIn("killSheetsTexts(l).tripTitle()", out)
        self.assertIn('#include "l10n/kill_sheets_texts.h"', out)
        self.assertNotIn("trip_sheets_texts.h", out)

    def test_includes(self):
        src = '#include "a.h"\n' + sc.UMBRELLA + '\n#include "b.h"\n\nvoid f() { l.tripTitle(); l.ksTitle(); }\n'
        out = run(src)
        self.assertTrue(out.startswith('#include "a.h"\n#include "l10n/kill_sheets_texts.h"\n'
                                       '#include "l10n/trip_sheets_texts.h"\n#include "b.h"\n'), out)
        # What needs the whole class keeps the umbrella.
        for code in ["&AppLocalizations::tripTitle;", "AppLocalizations::of(w).tripTitle();"]:
            with self.subTest(code=code):
                self.assertIn(sc.UMBRELLA, run(sc.UMBRELLA + "\nvoid f() { " + code + " }\n"))
        # Only the catalogue's type and its language: the small header.
        out = run(sc.UMBRELLA + "\nbool ar(const AppLocalizations& l) { return l.localeName() == u\"ar\"; }\n")
        self.assertIn('#include "l10n/app_localizations_fwd.h"', out)
        self.assertNotIn(sc.UMBRELLA, out)

    def test_whole_class_uses_take_small_headers(self):
        cases = [
            # (code, what the file must hold after the rewrite, the include it must have)
            ("AppLocalizations::of(w).tripTitle();", "tripSheetsTexts(l10n::catalogueOf(w)).tripTitle();",
             "l10n/trip_sheets_texts.h"),
            ("const AppLocalizations& c = AppLocalizations::of(w);", "const AppLocalizations& c = l10n::catalogueOf(w);",
             sc.FWD),
            ("std::unique_ptr<AppLocalizations> en(l10n::newAppLocalizationsEn());",
             "std::unique_ptr<AppLocalizations> en(l10n::newAppLocalizationsEn());", sc.FWD),
            ("std::unique_ptr<AppLocalizations> en(l10n::newAppLocalizationsEn()); en->ksTitle();",
             "killSheetsTexts(*en).ksTitle();", "l10n/kill_sheets_texts.h"),
            ("int n = l10n::kCatalogueKeyCount;", "int n = l10n::kCatalogueKeyCount;", sc.FACTS),
            ("l10n::Text t = l10n::text<&TripSheetsTexts::tripTitle>;", "l10n::Text t", "l10n/trip_sheets_texts.h"),
        ]
        for code, after, include in cases:
            with self.subTest(code=code):
                out = run_all(sc.UMBRELLA + "\nvoid f(const QWidget* w) { " + code + " }\n")
                self.assertIn(after, out)
                self.assertIn(f'#include "{include}"', out)
                self.assertNotIn(sc.UMBRELLA, out)
                self.assertEqual(run_all(out), out, "a second run changes nothing")

    def test_member_pointer_tables_become_texts(self):
        src = (sc.UMBRELLA + "\n"
               "struct Row { QString (AppLocalizations::*title)() const; int n; };\n"
               "using Text = QString (AppLocalizations::*)() const;\n"
               "const Row kRows[] = {{&AppLocalizations::tripTitle, 1}, {&AppLocalizations::ksTitle, 2}};\n"
               "Text pick(bool b) {\n  using L = AppLocalizations;\n  return b ? &L::cancel : &L::ksTitle;\n}\n"
               "void f(const AppLocalizations& l, const AppLocalizations* p, bool e, const Text* it) {\n"
               "  g((l.*kRows[0].title)(), (p->*pick(e))(), (l.*(e ? kRows[0].title : kRows[1].title))(), (l.**it)());\n"
               "}\n")
        out = run_all(src)
        for after in ["struct Row { l10n::Text title; int n; };", "using Text = l10n::Text;",
                      "{{l10n::text<&TripSheetsTexts::tripTitle>, 1}, {l10n::text<&KillSheetsTexts::ksTitle>, 2}}",
                      "return b ? l10n::text<&CommonLabelsTexts::cancel> : l10n::text<&KillSheetsTexts::ksTitle>;",
                      "g(kRows[0].title(l), (pick(e))(*p), (e ? kRows[0].title : kRows[1].title)(l), (*it)(l));",
                      '#include "l10n/common_labels_texts.h"\n#include "l10n/kill_sheets_texts.h"\n'
                      '#include "l10n/trip_sheets_texts.h"\n']:
            self.assertIn(after, out)
        self.assertNotIn("using L", out, "an alias that served only the pointers goes")
        self.assertNotIn(sc.UMBRELLA, out)
        self.assertEqual(run_all(out), out, "a second run changes nothing")

    def test_member_pointers_that_stay(self):
        cases = [
            # A key with arguments has no Text form; the whole class stays.
            "auto m = &AppLocalizations::tripRows;",
            # An alias still naming the class for another use.
            "using L = AppLocalizations; auto t = &L::ksTitle; L::of(w);",
        ]
        for code in cases:
            with self.subTest(code=code):
                out = run_all(sc.UMBRELLA + "\nvoid f() { " + code + " }\n")
                self.assertIn(sc.UMBRELLA, out)
        # The alias is kept while a variable is declared through it.
        out = run_all(sc.UMBRELLA + "\nvoid f() { using L = AppLocalizations; auto t = &L::ksTitle; "
                      "auto g = [](const L& s) { return s.ksTitle(); }; }\n")
        self.assertIn("using L = AppLocalizations;", out)
        self.assertIn("l10n::text<&KillSheetsTexts::ksTitle>", out)
        self.assertIn("killSheetsTexts(s).ksTitle()", out)
        self.assertNotIn(sc.UMBRELLA, out)

    def test_names(self):
        self.assertEqual(sc.group_file("killSheetSections"), "kill_sheet_sections_texts")
        self.assertEqual(sc.group_class("units"), "UnitsTexts")


if __name__ == "__main__":
    unittest.main()
