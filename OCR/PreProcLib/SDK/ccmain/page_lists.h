// The page-level blob and outline lists that component finding leaves in the
// instance, and its two blob counters.
#ifndef ENGINE_PAGE_LISTS_H
#define ENGINE_PAGE_LISTS_H

#include <stdint.h>

struct sdk_instance;

// Blobs the size classes counted, and those they set aside (0 without an instance).
int32_t get_blob_counter(const sdk_instance* instance);
int32_t get_set_aside_blob_counter(const sdk_instance* instance);

// Frees every page list, leaving each empty; the counters stay as they are.
void clear_page_lists(sdk_instance* instance);

#endif
