// The DrawingML preset shape definitions, embedded at build time.
#ifndef VK_DML_PRESET_DEFINITIONS_H
#define VK_DML_PRESET_DEFINITIONS_H

namespace pugi {
class xml_document;
}

extern const char kDmlPresetDefinitionsText[];
extern const unsigned kDmlPresetDefinitionsSize;

// Parsed on first use and then shared read-only by every drawing call on any
// thread; null when the text could not be parsed (out of memory).
const pugi::xml_document* DmlPresetDefinitions();

#endif
