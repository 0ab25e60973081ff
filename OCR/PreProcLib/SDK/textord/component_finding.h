// Component finding: outline extraction of every text-like block of the
// page, one block in progress per text block, then the size classes of the
// blob boxes.
#ifndef ENGINE_COMPONENT_FINDING_H
#define ENGINE_COMPONENT_FINDING_H

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// page_box (as a rule the empty box) is widened by every scanned block.
int find_components(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                    TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box);
// find_components with a filter run over the working list once its blocks
// in progress are made, before the size classes.
typedef void (*WORKING_BLOB_FILTER)(sdk_instance* instance, TO_TEXT_BLOCK_LIST* working_list, const void* data);
int find_components_filtered(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                             TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box, WORKING_BLOB_FILTER filter,
                             const void* filter_data);
int make_blocks_in_progress(TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* working_list);

#endif
