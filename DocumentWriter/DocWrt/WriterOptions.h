// Options records of every output format: defaults, deep copies, release.
#ifndef VK_DOCWRT_WRITEROPTIONS_H
#define VK_DOCWRT_WRITEROPTIONS_H

#include "vkdocwrt.h"

// Byte size of the record InitA fills when the caller passes none; -13 for an unknown id.
int DocWriter_DefaultOptionsSize(int format);
// The smaller internal defaults of InitA; a null record is left alone.
int DocWriter_FillInternalDefaults(int format, DOCWRTOPTIONS* record);
int DocWriter_CopyAltoOptions(DOCWRTALTOXMLOPTIONS* destination, const DOCWRTALTOXMLOPTIONS* source);
// Kernel copy of a string (null stays null) into a char* field, which may sit
// unaligned in a packed record; -1 when memory runs out.
int DocWriter_CopyString(const char* source, void* destinationField);
// Frees the string a char* field holds and nulls the field.
void DocWriter_FreeString(void* field);

#endif
