#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <xlsxwriter.h>

// A workbook written to "book.xlsx" in a fresh folder only the user may open, which also
// holds the writer's own temporary parts. `wb` stays null when the folder or the workbook
// could not be made; whoever holds it says what that means.
struct PrivateWorkbook {
  QTemporaryDir dir;
  QByteArray path;
  lxw_workbook* wb = nullptr;

  PrivateWorkbook();
  ~PrivateWorkbook();
  PrivateWorkbook(const PrivateWorkbook&) = delete;
  PrivateWorkbook& operator=(const PrivateWorkbook&) = delete;

  // Writes the workbook out and ends it; the writer's error, if any.
  lxw_error close();
};
