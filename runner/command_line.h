#pragma once

#include <QByteArrayList>

// The app's arguments: every command-line argument after the program's path, as
// UTF-8, positions kept (an argument that is not valid UTF-8 becomes empty).
QByteArrayList commandLineArguments(int argc, const char* const* argv);
