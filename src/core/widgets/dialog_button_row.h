#pragma once

class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// The closing row of a dialog: at its trailing end a flat button that backs out and the one
// that goes ahead, named for tests. The caller connects them.
struct DialogButtonRow {
  QPushButton* cancel = nullptr;
  QPushButton* accept = nullptr;
};

DialogButtonRow addDialogButtonRow(QVBoxLayout* column, QWidget* parent, const QString& cancelText,
                                   const QString& cancelName, const QString& acceptText, const QString& acceptName);
