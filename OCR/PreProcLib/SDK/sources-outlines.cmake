target_sources(vkocrengine PRIVATE
  ccstruct/chain_outline.cpp
  ccstruct/outline_measures.cpp
  ccstruct/outline_render.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/bitmap_image.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/bitmap_copy.cpp
)
target_sources(vkocrengine PRIVATE
  ccstruct/outline_transform.cpp
)
