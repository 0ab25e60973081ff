// Small geometric operations of the page layout: outline rendering into a
// float raster, point-list comparators and direction, point in polygon, and
// the compatibility tests of nodes and node groups.
#ifndef ENGINE_LAYOUT_GEOMETRY_H
#define ENGINE_LAYOUT_GEOMETRY_H

#include <stdint.h>

#include "ccstruct/chain_outline.h"
#include "layout/layout_records.h"
#include "textord/polygon_outline_ops.h"

struct BLOBNBOX;

struct LAYOUT_POINT {
  int16_t x;
  int16_t y;
};

struct NODE_GROUP {
  LAYOUT_NODE* first;  // chain through group_next
  float group_stroke;
  int32_t group_side;
};

// Rasters are column-major: element (c, r) at c * height + r.
int render_outline_points(const CHAIN_OUTLINE* outline, float* raster, int32_t width, int32_t height,
                          int32_t column_offset, int32_t origin_x, double scale_x, double scale_y, int32_t origin_y);
int render_blob_outlines(const BLOBNBOX* blob, float* raster, int32_t width, int32_t height, int32_t* column_offset);

int compare_points_by_x(const void* a, const void* b);
int compare_points_by_y(const void* a, const void* b);
// 1 with the first point and the mean chord direction, or -1 under 2 points.
int point_list_direction(const LAYOUT_POINT* points, int32_t count, LAYOUT_POINT* first_out, float* direction_out);
int point_in_polygon(const LAYOUT_POINT* polygon, int32_t count, const LAYOUT_POINT* point);
// Relation: 0 apart on both axes, 1 overlapping in y, 2 otherwise.
bool nodes_compatible(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t* relation);
bool node_groups_compatible(const NODE_GROUP* a, const NODE_GROUP* b);
void average_node_groups(int32_t count, NODE_GROUP* groups);
int layout_status_ok();
int layout_status_none();

#endif
