#pragma once

// A worksheet part read piece by piece, so that a sheet of many megabytes never sits whole in
// memory: its cell data comes in runs of whole rows, and what stands around the cell data
// (columns, views, merged ranges) comes back as one small document.

#include <QByteArray>
#include <QString>

#include <functional>

class OfficePackage;

struct XlsxSheetStream {
  // The worksheet without its cell data: the part's text before the sheetData element and
  // after it (well-formed when the part is). Empty when the rows were stopped early.
  QByteArray outside;
  // Whether the sheetData element has a prefix ("<x:sheetData>").
  bool prefixed = false;

  // `rows` gets UTF-8 text holding whole row elements, in order; it answers false to stop.
  // Throws as OfficePackage::stream.
  static XlsxSheetStream read(OfficePackage& zip, const QString& part,
                              const std::function<bool(const QByteArray& rows)>& rows);
};
