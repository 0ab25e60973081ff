// The DrawingML preset shape definitions, embedded at build time.
#ifndef VK_DML_PRESET_DEFINITIONS_H
#define VK_DML_PRESET_DEFINITIONS_H

#include <pugixml.hpp>

extern const char kDmlPresetDefinitionsText[];
extern const unsigned kDmlPresetDefinitionsSize;

// Parsed on first use and then shared read-only by every drawing call on any
// thread; null when the text could not be parsed (out of memory).
const pugi::xml_document* DmlPresetDefinitions();

// The preset element of a name under `root`: found by binary search when
// `root` is the shared definitions' root (its presets are in name order),
// else by a walk over the children.
pugi::xml_node DmlPresetDefinitions_Find(pugi::xml_node root, const char* name);

#endif
