target_sources(vkocrengine PRIVATE
  textord/underline_tests.cpp
  textord/underline_separation.cpp
  textord/small_row_blobs.cpp
  textord/group_pruning.cpp
)
