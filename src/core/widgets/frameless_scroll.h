#pragma once

class QScrollArea;
class QWidget;

// The scroll area the screens and sheets lay their pages in: no frame of its own, and the
// page it holds follows its width (and its height, where the page is shorter).
QScrollArea* framelessScrollArea(QWidget* parent = nullptr);
