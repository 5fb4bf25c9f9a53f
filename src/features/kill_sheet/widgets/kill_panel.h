#pragma once

#include <QString>

class QFrame;
class QWidget;

// The raised, rounded panel the kill sheets set their cards and results on: the low
// surface, outlined, named `name` (its style sheet is keyed by the name).
QFrame* killPanel(QWidget* parent, const QString& name);
