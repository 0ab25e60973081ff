# Blobs, blocks and rows, words, polygonal blobs, choices, reject maps and
# page results.
target_sources(vkocrengine PRIVATE
  ccutil/engine_hooks.cpp
  ccstruct/c_blob.cpp
  ccstruct/blob_norm_context.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/page_block.cpp
  ccstruct/text_block.cpp
  ccstruct/werd.cpp
  ccstruct/blob_box.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/poly_blob.cpp
  ccstruct/poly_approx.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/choices.cpp
  ccstruct/reject_map.cpp
  ccstruct/page_result.cpp
)
