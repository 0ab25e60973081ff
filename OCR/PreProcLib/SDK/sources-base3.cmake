# Character set, ambiguities, recogniser base parts and small engine utilities.
target_sources(vkocrengine PRIVATE
  ccutil/char_code_set.cpp
  ccutil/ambiguities.cpp
  ccstruct/otsu_threshold.cpp
  ccstruct/endpoint_line_fit.cpp
  ccstruct/pitch_slots.cpp
  ccstruct/prototypes.cpp
  ccstruct/chop_blob.cpp
  ccstruct/seg_records.cpp
  ccstruct/feature_outline_utils.cpp
  ccutil/data_path.cpp
  ccutil/recogniser_base.cpp
  textord/trie_edge_search.cpp
)
