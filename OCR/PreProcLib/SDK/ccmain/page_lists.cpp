#include "ccmain/page_lists.h"

#include "Engine/sdk_instance.h"

int32_t get_blob_counter(const sdk_instance* instance) { return instance ? instance->blob_count_total : 0; }

int32_t get_set_aside_blob_counter(const sdk_instance* instance) {
  return instance ? instance->blob_count_excluded : 0;
}

void clear_page_lists(sdk_instance* instance) {
  if (!instance) return;
  // Each list's destroyer frees a blob with its outlines and their children.
  instance->rejected_blobs.clear();
  instance->small_blobs.clear();
  instance->line_blobs.clear();
  instance->long_outlines.clear();
}
