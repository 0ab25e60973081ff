# Word slant from outline turns, the refit of a word's line sets, and the
# point sizes of a page's rows; the drawing side of the image re-check.
target_sources(vkocrengine PRIVATE
  textord/word_slant.cpp
  textord/word_refit.cpp
  ccmain/row_point_sizes.cpp
  ccmain/recheck_image.cpp
)
