#pragma once

// What users, files and servers choose goes on screen as they wrote it. A screen test seeds
// its records with kMarkup in every text a user can choose (names, messages, titles),
// installs the app's rule for labels before it builds the screen, and then walks the screen
// with expectShownAsText: a label that would read the record's text as markup fails the
// test, naming it.

#include <QString>

class QWidget;

namespace record_texts {

// A name that a label left to guess reads as markup: a bold word and a picture 900 px wide.
inline const QString kMarkup = QStringLiteral("<b>Rig</b><img width=900 src=x>");

// The app's rule (plain_text_labels::install), as its start installs it.
void useAppRules();

// Every label under `root` (itself included) whose text holds kMarkup, or its picture part,
// must show it as text; each that would not is a test failure. Answers how many labels
// show it, so that a test can say the record's text is on screen at all.
int expectShownAsText(QWidget* root);

}  // namespace record_texts
