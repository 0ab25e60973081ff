// Places n increasing positions on m equally spaced slots, keeping their
// order, by dynamic programming over squared distances, optionally pulled
// towards anchor slots.
#ifndef ENGINE_PITCH_SLOTS_H
#define ENGINE_PITCH_SLOTS_H

// anchors: anchor_count increasing positions; anchor_slots: the slot each
// wants. 1, 2 out of memory, -13 for bad arguments (n > m, null arrays).
int assign_pitch_slots(int n, const int* positions, int* slots, int m, const int* anchors, float pitch,
                       const int* anchor_slots, int anchor_count);

#endif
