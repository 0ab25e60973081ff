target_sources(vkocrengine PRIVATE
  textord/polygon_outline_ops.cpp
  layout/layout_settings.cpp
  layout/layout_records.cpp
  layout/node_links.cpp
  layout/layout_geometry.cpp
  layout/picture_cells.cpp
  layout/picture_removal.cpp
  layout/stroke_filter.cpp
  layout/layout_graph.cpp
  layout/edge_histogram.cpp
  layout/rotation_estimate.cpp
  layout/region_direction.cpp
)
