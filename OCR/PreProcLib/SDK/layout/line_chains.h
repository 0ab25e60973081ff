// Chains of lines along a column edge: one entry per line from the lowest
// line upwards, standing for the line's first node (left edge) or its
// rightmost node (right edge). Chains that continue each other are joined,
// right-edge chains are cut where the edge jumps, and each piece becomes a
// block of the grown-line pass.
#ifndef ENGINE_LAYOUT_LINE_CHAINS_H
#define ENGINE_LAYOUT_LINE_CHAINS_H

#include <stdint.h>

#include "layout/layout_line.h"

struct LINE_CHAIN_NODE {
  LINE_CHAIN_NODE* next;
  LINE_CHAIN_NODE* prev;
  LAYOUT_NODE* node;
  LINE_CHAIN_NODE* partner;  // the same line's entry in the other chain of the pair
};

// A piece of a chain between two entries (indices inclusive), with the edge
// line through its end points: x = slope * y + offset.
struct CHAIN_SEGMENT {
  int32_t first;
  int32_t last;
  int32_t start[2];
  int32_t end[2];
  LINE_CHAIN_NODE* start_entry;
  LINE_CHAIN_NODE* end_entry;
  int32_t mark;  // -1 while standing, else the piece it joined
  BOX16 box;
  int32_t mean_height;
  float slope;
  float offset;
};

struct LINE_CHAIN {
  int32_t side;  // 0 left edges (first nodes), 1 right edges
  LINE_CHAIN_NODE* first;
  LINE_CHAIN_NODE* last;
  LINE_CHAIN* chains;
  int32_t chain_count;
  CHAIN_SEGMENT* segments;
  int32_t segment_count;
  LINE_CHAIN* absorbed;
  int32_t capacity;
  int32_t count;
  LINE_CHAIN_NODE* pool;
  int32_t* points;  // edge x, middle y per entry
  uint8_t fit_needed;
  int32_t edge_start[2];
  int32_t edge_end[2];
};

// Left-edge chain from the line upwards along its first node's chain_prev.
// 1, -1 when out of memory.
int line_chain_follow_links(LAYOUT_LINE* line, LINE_CHAIN* chain);
// Right-edge twin of a left-edge chain, each entry partnered with its
// source. 1, -1 when out of memory (the chain is left empty).
int line_chain_right_edges(LINE_CHAIN* source, LINE_CHAIN* chain);
void line_chain_release(LINE_CHAIN* chain);
// Appends an entry (doubling the pool when full). 1, -1 when out of memory:
// the chain is then left with no entries and no arrays.
int line_chain_append(LINE_CHAIN* chain, LAYOUT_NODE* node);

// Joins Q into P (or P into Q) when Q continues P above it. 1 whether or
// not they were joined, -1 when the receiving chain cannot grow.
int merge_line_chains(LINE_CHAIN* p, LINE_CHAIN* q);
int merge_line_chains_guarded(LINE_CHAIN* p, LINE_CHAIN* q);
// Least-squares line through n (x, y) pairs along their longer spread,
// refitted without the farthest third when robust and n > 5. Always 1.
int fit_edge_line(int32_t* points, int32_t n, int32_t start[2], int32_t end[2], bool robust);

// Cuts a right-edge chain where its edge jumps and joins the pieces that lie
// on one edge line; the standing pieces become the chain's segments.
// 1, -1 when out of memory (nothing written).
int segment_line_chain(LINE_CHAIN* chain);

#endif
