target_sources(vkocrengine PRIVATE
  textord/poly_chop.cpp
  textord/fixed_pitch_words.cpp
)
