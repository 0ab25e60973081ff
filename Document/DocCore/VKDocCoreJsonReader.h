// The import: JSON text (whole or segmented) parsed with RapidJSON and
// rebuilt into an editable document.
#ifndef VKDOCCORE_JSONREADER_H
#define VKDOCCORE_JSONREADER_H

#include <cstddef>

#include "VKDocCoreEditDocument.h"

// Nesting beyond this many arrays and objects is rejected as malformed.
constexpr unsigned kMaxJsonDepth = 200;

// Parses text (NUL-terminated, modified in place) and rebuilds it into doc,
// which already holds its default properties. 1; -9 when the text is not one
// valid JSON value; the status of storing "version"; 0 when the JSON cannot
// be rebuilt into a document.
int ImportJsonText(CVKDocCoreEditDocument& doc, char* text, size_t length);

#endif
