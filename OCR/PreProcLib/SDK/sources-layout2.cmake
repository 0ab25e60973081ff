target_sources(vkocrengine PRIVATE
  layout/block_services.cpp
  layout/region_dissolve.cpp
  layout/region_text_block.cpp
  layout/region_merging.cpp
  layout/margin_noise.cpp
  layout/stroke_consolidation.cpp
  layout/picture_regions.cpp
  layout/graphic_split.cpp
  layout/small_text_areas.cpp
  layout/box_rotation.cpp
)
