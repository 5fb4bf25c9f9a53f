#pragma once

// The parts every tally dialog and sheet is made of: a title, flat and filled buttons, a
// row of them at the foot, and a sheet's scrolling body.

#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tallyprompt {
QLabel* title(const QString& text, QWidget* parent);
QLabel* hint(const QString& text, QWidget* parent);
QPushButton* flat(const QString& text, const QString& name, QWidget* parent);
QPushButton* filled(const QString& text, const QString& name, QWidget* parent, bool danger = false);
// A checkable segment of a two- or three-way choice: the chosen one carries the primary outline.
void segment(QPushButton* b);
// A row of buttons pushed to the end, 8 px under what is above.
QHBoxLayout* buttonRow(QVBoxLayout* column);
// The foot of a dialog that asks for one answer: a buttonRow holding "Cancel" (flat, named
// "cancel") and the answer's filled button. The caller wires both.
struct AnswerRow {
  QPushButton* cancel;
  QPushButton* answer;
};
AnswerRow answerRow(QVBoxLayout* column, QWidget* owner, const QString& answer, const QString& name,
                    bool danger = false);
// A scroll area filling the rest of the column; its content's layout is returned.
QVBoxLayout* scrollBody(QVBoxLayout* column, QWidget* owner, QScrollArea** area = nullptr);
// The ten colour choices of a column or row rule: none, then nine light fills.
QWidget* colorSwatches(QWidget* parent, const QString& name, std::optional<long long> current,
                       std::function<void(std::optional<long long>)> chosen);
}  // namespace tallyprompt
