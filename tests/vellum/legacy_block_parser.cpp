// The parser as it stood before the rewrite, kept only to compare trees against.
#include "vellum/legacy/block_parser_impl.inc"
