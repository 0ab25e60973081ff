target_sources(vkocrengine PRIVATE
  layout/layout_line.cpp
  layout/line_baseline.cpp
  layout/builder_lines.cpp
  layout/builder_skew.cpp
  layout/builder_blocks.cpp
  layout/line_block_builder.cpp
)
target_sources(vkocrengine PRIVATE layout/layout_pass.cpp)
