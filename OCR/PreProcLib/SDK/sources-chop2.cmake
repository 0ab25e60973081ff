# Word segmentation search: the checks that keep or undo a chop.
target_sources(vkocrengine PRIVATE
  wordrec/cut_checks.cpp
  wordrec/piece_join.cpp
  wordrec/wide_merge.cpp
)
