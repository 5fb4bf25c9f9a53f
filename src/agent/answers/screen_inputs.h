#pragma once

// How the provenance check treats each input field of a screen tool: fields the app fills
// from its settings, fields that pass as sent, descriptive texts kept only with a source,
// readings only the event can give, and the words by which a typed value is that field.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

struct ScreenInputs {
  QSet<QString> settingFields, freeFields, labelFields, readingFields;
  QList<std::pair<QString, QStringList>> aliases;  // in table order

  // None for a tool whose input is not checked.
  static const ScreenInputs* of(const QString& tool);
};
