# Word slant from outline turns and the refit of a word's line sets.
target_sources(vkocrengine PRIVATE
  textord/word_slant.cpp
  textord/word_refit.cpp
)
