target_sources(vkocrengine PRIVATE
  layout/node_turning.cpp
  layout/line_adjacency.cpp
  layout/multi_line.cpp
  layout/margin_chains.cpp
)
target_sources(vkocrengine PRIVATE layout/line_merging.cpp)
target_sources(vkocrengine PRIVATE layout/line_merge_test.cpp)
target_sources(vkocrengine PRIVATE layout/row_merging.cpp)
target_sources(vkocrengine PRIVATE layout/grown_line_skew.cpp)
target_sources(vkocrengine PRIVATE layout/grown_line_parts.cpp)
target_sources(vkocrengine PRIVATE layout/line_window_merge.cpp)
target_sources(vkocrengine PRIVATE layout/line_neighbourhoods.cpp)
target_sources(vkocrengine PRIVATE layout/line_refinement.cpp)
target_sources(vkocrengine PRIVATE layout/line_growing.cpp)
