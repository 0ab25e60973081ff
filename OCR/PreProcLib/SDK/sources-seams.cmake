# Word segmentation search: seams and splits, cutting and rejoining blobs,
# split geometry and grades, the blob match table, the seam search and the
# character-specific split finders.
target_sources(vkocrengine PRIVATE
  wordrec/seam.cpp
  wordrec/seam_apply.cpp
  wordrec/split_geometry.cpp
  wordrec/matchtab.cpp
  wordrec/callbacks.cpp
  wordrec/column_profile.cpp
  wordrec/end_stroke.cpp
  wordrec/m_silhouette.cpp
  wordrec/seam_search.cpp
  wordrec/profile_finders.cpp
  wordrec/body_piece_finders.cpp
  wordrec/crossing_finders.cpp
  wordrec/seam_finders.cpp
  wordrec/stroke_finders.cpp
  wordrec/gap_finders.cpp
  wordrec/count_finders.cpp
  wordrec/right_part_finders.cpp
  wordrec/tall_seam_finders.cpp
  wordrec/char_rules.cpp
  wordrec/chopper.cpp
)
