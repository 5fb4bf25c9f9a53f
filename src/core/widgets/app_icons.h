#pragma once

#include <QColor>
#include <QIcon>

// The app's few line icons, drawn (no icon font or theme needed), in the colour given.
enum class AppIcon { plus, info, arrowUp, arrowDown, arrowLeft, arrowRight, ruler, help, close };

QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);
