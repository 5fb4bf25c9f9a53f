#pragma once

// What the academy's pages share: the page frame, list rows, stories and headings.

#include "features/academy/academy_screens.h"

#include <QString>
#include <functional>

class PageBar;
class QScrollArea;
class QLabel;
class QVBoxLayout;

namespace academy {

// The screen's frame: the app bar with the title and a scrolling column below it.
struct Page {
  PageBar* bar = nullptr;
  QScrollArea* scroll = nullptr;
  // A full-width band at the top of the scrolled page, above the centred column.
  QVBoxLayout* top = nullptr;
  QWidget* column = nullptr;
  QVBoxLayout* body = nullptr;
};
Page makePage(QWidget* screen, const QString& title, const char* name);

// Pushes a page of the academy above the screen of `context`.
void push(QWidget* context, QWidget* page, const QString& route);

// A wrapping label with an optional tone of the style sheet and a pixel size (0: the body's).
QLabel* text(const QString& s, QWidget* parent, const char* tone = nullptr, int px = 0, int weight = -1);
// A text cut with an ellipsis after `lines` lines at the label's width.
QLabel* elided(const QString& s, int lines, QWidget* parent, const char* tone = nullptr, int px = 0, int weight = -1);

QWidget* itemRow(const AcademyCatalogP& catalog, const AcademyItem& item, QWidget* parent);
QWidget* story(const QString& text, QWidget* parent);
QWidget* sectionHeader(const QString& title, const QString& subtitle, const QString& action,
                       std::function<void()> onAction, QWidget* parent);

}  // namespace academy
