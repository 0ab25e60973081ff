# Word slant from outline turns, the refit of a word's line sets, and the
# point sizes of a page's rows.
target_sources(vkocrengine PRIVATE
  textord/word_slant.cpp
  textord/word_refit.cpp
  ccmain/row_point_sizes.cpp
)
