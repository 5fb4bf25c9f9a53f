// The parser as it stood before the rewrite, kept only to compare trees against.
#include "vellum/legacy/stream_splitter_impl.inc"
