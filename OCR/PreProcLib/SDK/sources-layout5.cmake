target_sources(vkocrengine PRIVATE
  layout/line_chains.cpp
  layout/chain_merging.cpp
  layout/chain_segments.cpp
  layout/chain_blocks.cpp
  layout/single_line_blocks.cpp
  layout/grown_block_merge.cpp
  layout/grown_block_handover.cpp
  layout/grown_line_pass.cpp
)
target_sources(vkocrengine PRIVATE textord/page_segmentation.cpp)
target_sources(vkocrengine PRIVATE textord/set_aside_blobs.cpp)
target_sources(vkocrengine PRIVATE layout/line_chain_queries.cpp)
target_sources(vkocrengine PRIVATE layout/layout_result.cpp)
target_sources(vkocrengine PRIVATE textord/area_analysis.cpp)
target_sources(vkocrengine PRIVATE layout/block_orientation.cpp)
target_sources(vkocrengine PRIVATE layout/flip_estimate.cpp)
target_sources(vkocrengine PRIVATE layout/threaded_layout_pass.cpp)
