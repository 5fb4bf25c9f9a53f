#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

class QWidget;

// The question every staff change passes first: the title, what the change does, and the
// accounts it touches (six named, the rest counted). True only for the confirming button.
QCoro::Task<bool> confirmAdminAction(QWidget* context, QStringList targets, QString body, QString title,
                                     QString confirmLabel = QStringLiteral("Confirm"), bool destructive = false);
// The lines under the explanation: "User:" or "7 users:", then "• a" … and "• and 1 more".
QStringList adminTargetLines(const QStringList& targets);
