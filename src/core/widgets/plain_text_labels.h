#pragma once

// Text on screen is plain text unless its code says otherwise. A label left to Qt's guess
// (Qt::AutoText) takes a name such as "<a href=…>" or "<img width=900 …>" from a user, a file
// or a server for markup and shows a link or a picture. Once installed, every label whose
// format is still that guess when it is first polished (before it is first shown or measured)
// reads its text as plain text, and so do tool tips (Qt shows them in a label of its own). A
// label that shows markup of the app's own says so, setTextFormat(Qt::RichText), and escapes
// every text it puts into it (QString::toHtmlEscaped).
namespace plain_text_labels {
// Once per application (the app's start); later calls do nothing.
void install();
}  // namespace plain_text_labels
