#pragma once

#include <QColor>
#include <QIcon>

// The app's few common icons, from the built-in icon font, in the colour given.
enum class AppIcon { plus, info, arrowUp, arrowDown, arrowLeft, arrowRight, ruler, help, close };

QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);
