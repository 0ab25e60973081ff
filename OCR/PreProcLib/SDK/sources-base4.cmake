# Blobs, blocks and rows, words, polygonal blobs, choices, reject maps and
# page results.
target_sources(vkocrengine PRIVATE
  ccutil/engine_hooks.cpp
  ccstruct/c_blob.cpp
  ccstruct/blob_norm_context.cpp
)
