// Writer of the stored integer templates: the inverse of the engine's
// reader, so that templates built by training round-trip through a file.
#ifndef LANGDATA_INTTEMP_WRITER_H
#define LANGDATA_INTTEMP_WRITER_H

#include <stdio.h>

struct INTEGER_TEMPLATES;
class Classifier;

// Writes versions 3 to 5 in this machine's byte order; the font tables come
// from the classifier (v4 writes both, v5 the font information only).
// 1 done, -13 bad arguments or version, -5 the write failed.
int WriteIntegerTemplates(FILE* stream, const INTEGER_TEMPLATES* templates, const Classifier* classifier,
                          int character_set_size, int version);

#endif
