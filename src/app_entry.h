#pragma once

// The one symbol the program resolves in data/libapp.so. It receives the
// program's arguments (the app does not use them) and the asset folder.
extern "C" int kestroveAppMain(int argc, char** argv, const char* dataDir);
using KestroveAppMainFn = int (*)(int, char**, const char*);
