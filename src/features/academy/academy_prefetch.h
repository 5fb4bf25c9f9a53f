#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// Shared reads of the academy's asset files: a load that follows start(), or two loads at
// once, read each file once. A failed read is forgotten, so the next request reads again.
class AcademyPrefetch {
 public:
  static QString textPath(const QString& language);
  // The file's UTF-8 text; fails with the read's AssetReadError.
  static QCoro::Task<QString> read(QString path);
  // Starts the reads a load of the language needs and returns at once.
  static void start(const QString& language);
  // Tests only: forget every read.
  static void clearForTests();
};
