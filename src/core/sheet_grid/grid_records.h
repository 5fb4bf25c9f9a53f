#pragma once

// Records the grid's command layer passes around: the screen's hooks and the copied block.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/sheet_grid/sheet_layout.h"

// Placeholder row key of the i-th row a paste adds: "#paste" followed by i.
QString pasteRowKey(int ordinal);
// The ordinal of a placeholder key, or none for any other key.
std::optional<int> pasteRowOrdinal(const QString& rowKey);

struct RibbonHooks {
  std::function<QString(const QString& row, const QString& column)> shownText;
  std::function<QMap<QString, QString>()> columnTitles;
  std::function<void()> addAbove;
  std::function<void()> addBelow;
  std::function<void()> addColumn;
  std::function<void()> deleteRows;
  std::function<void()> formatAsTable;
  std::function<void(const QString& cellKey)> revealCell;
  std::function<void()> goTo;
  std::function<void(const QString& text)> say;

  // Hooks that do nothing, with the given shown-text callback.
  static RibbonHooks none(std::function<QString(const QString&, const QString&)> shownText = {});
};

struct CellClip {
  std::vector<QStringList> texts;
  std::vector<std::vector<std::optional<CellStyle>>> styles;
  // The column ids the block was copied from, in order (the row-number column
  // "number" included when it was copied). A paste uses it to put the cells back
  // into the columns they came from.
  QStringList columns;

  // Rows of tab-joined texts joined by line feeds; no quoting, no final line feed.
  QString tsv() const;
  bool operator==(const CellClip&) const = default;
};
