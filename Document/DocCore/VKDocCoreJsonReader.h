// The import: JSON text (whole or segmented) parsed with simdjson and
// rebuilt into an editable document.
#ifndef VKDOCCORE_JSONREADER_H
#define VKDOCCORE_JSONREADER_H

#include <cstddef>

#include "VKDocCoreEditDocument.h"
#include "vkkrn_io.h"

// Nesting beyond this many arrays and objects is rejected as malformed.
constexpr unsigned kMaxJsonDepth = 200;

// Parse and rebuild into doc, which already holds its default properties:
// 1; -9 when the text is not one valid JSON value; the status of storing
// "version"; 0 when the JSON cannot be rebuilt into a document. The text ends
// at its first zero byte.
int ImportJsonText(CVKDocCoreEditDocument& doc, const char* text);
// The same from an open redirected file of the given size, read in chunks;
// -7 when the file yields fewer bytes than its size.
int ImportJsonFile(CVKDocCoreEditDocument& doc, VKRHANDLE file, int64_t size);
// Bytes of parser memory in use that this thread keeps for its next import
// (at most 128 MB).
size_t KeptJsonParserBytes();

#endif
