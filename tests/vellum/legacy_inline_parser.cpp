// The parser as it stood before the rewrite, kept only to compare trees against.
#include "vellum/legacy/inline_parser_impl.inc"
