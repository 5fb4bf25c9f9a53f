#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <memory>

// The copies of tank systems and mud types kept as sheet files of the kind "mudTanks" in
// a signed-in user's file store: the part of the record mirror (BrainMirror) that the tank
// feature calls, so that its tests can hear the calls. The real one writes each record
// after 2 s of quiet under its name and removes the record's older files.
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

  // The record mirror of the kind "mudTanks", acting while a user is signed in; each owner
  // (the tank controller, the mud types) has its own.
  static std::unique_ptr<TankMirror> make();
};
