// The parser as it stood before the rewrite, kept only to compare trees against.
#include "vellum/legacy/html_tags_impl.inc"
