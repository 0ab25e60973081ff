// Joined groups of blob boxes (a head grown over the pieces the overlap
// merge joined to it) are checked again: small pieces standing apart at the
// top or bottom of a group go to small_blobs and the row is merged anew. In
// the magnetic-ink modes, boxes far outside the band of tall boxes and
// narrow boxes are destroyed.
#ifndef ENGINE_GROUP_PRUNING_H
#define ENGINE_GROUP_PRUNING_H

#include "ccstruct/blob_box.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

// refine and rotation go to the row merge. 1, or the first failing status
// of a row sort or merge (earlier rows stay finished).
int prune_joined_groups(sdk_instance* instance, TO_TEXT_BLOCK* block, bool refine, FLOAT_POINT rotation);

#endif
