// The page layout's segmentation entries behind the engine API's hooks:
// small adapters from the argument forms the API passes to the ones the
// layout takes, and the box array the blob collection fills.
#ifndef ENGINE_API_LAYOUT_ENTRIES_H
#define ENGINE_API_LAYOUT_ENTRIES_H

#include <stdint.h>

struct sdk_engine;
struct BOX16;

// Installs every entry the layout offers. The edge extraction's result
// collection and blob spans stay absent (-16): that extraction mode keeps
// no outlines yet.
void install_layout_entries(sdk_engine* engine);

// The caller's values of CollectBlobsInRect: a growable array of boxes on
// the plain heap (free it with free() when count is positive).
struct LAYOUT_BOX_ARRAY {
  BOX16* boxes;
  int32_t capacity;
  int32_t count;
};

#endif
