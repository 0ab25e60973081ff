// Specks in long grown lines, and the preparation of lines for chain
// building: margin chains cut where lines do not match, and each line's
// list of linked lines by distance.
#ifndef ENGINE_LAYOUT_GROWN_LINE_PARTS_H
#define ENGINE_LAYOUT_GROWN_LINE_PARTS_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;
struct BLOBNBOX_LIST;

// Removes the specks of long lines (their blobs are appended to `removed`,
// which may be null), drops lines left without nodes from lines[0..*n).
// Returns 1, 2 when out of memory, -13 on a missing argument.
int remove_grown_line_small_parts(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* n, BLOBNBOX_LIST* removed);
// Link nodes, margin chains (cut between lines that do not match) and the
// linked-lines lists of lines[0..n).
void prepare_grown_line_chains(sdk_instance* instance, LAYOUT_LINE** lines, int32_t n);
// Adds line m at link distance d to the line's linked-lines list (nearest
// first, 14 at most).
void add_linked_line(LAYOUT_LINE* line, LAYOUT_LINE* m, int32_t d);

#endif
