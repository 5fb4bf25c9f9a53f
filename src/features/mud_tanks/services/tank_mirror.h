#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The copies of tank systems and mud types kept as sheet files of the kind "mudTanks" in
// a signed-in user's file store. The record mirror of the sheets workspace does the work
// (each record written after 2 s of quiet, under its name, older files of the same
// record removed); this is the part of it the tank feature calls. Until a mirror is
// installed, nothing is mirrored.
class TankMirror {
 public:
  struct Record {
    QString id;
    QString name;
    Json map;
  };

  virtual ~TankMirror() = default;
  // Schedules the write of a record's last state.
  virtual void put(QString id, QString name, Json map) = 0;
  // Drops a pending write of the record and removes its files.
  virtual void remove(QString id) = 0;
  // Writes every record once per signed-in user.
  virtual void copyAllOnce(QList<Record> records) = 0;

  // Makes the mirror of the tank feature (one per owner of a mirror: the tank controller
  // and the mud types each have their own). The app's start installs the record mirror's
  // maker; without one the mirror does nothing.
  using Maker = std::function<std::unique_ptr<TankMirror>()>;
  static void setMaker(Maker maker);
  static std::unique_ptr<TankMirror> make();
};
