// Node services of the grown-line pass: turning a node between the upright
// and the turned frame, and the gap to its best side neighbour.
#ifndef ENGINE_LAYOUT_NODE_TURNING_H
#define ENGINE_LAYOUT_NODE_TURNING_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "layout/layout_records.h"

constexpr int16_t kNoSideGap = 32767;

// Mirrors a box on the diagonal: x and y change places.
void exchange_axes(BOX16* box);

// Exchanges the node's axes and sets its `turned` byte; a link is recoded
// on both sides only while the neighbour's byte still differs, so once per
// link.
void turn_node_to(LAYOUT_NODE* node, uint8_t turned);
// Exchanges the node's axes and clears its `turned` byte. The caller sets
// `turned` on every node to turn first: a link's two code pairs are recoded
// only while the neighbour is still unturned, so once per link.
void turn_node(LAYOUT_NODE* node);
// Into the turned frame, the mirror of turn_node: sets `turned`, recoding
// the links to nodes not turned yet.
void turn_node_over(LAYOUT_NODE* node);

// Gap from the node to its best-overlapping neighbour on the left (side 1)
// or on the right (side 0); kNoSideGap when none qualifies.
int16_t node_side_gap(int side, const LAYOUT_NODE* node);

#endif
