target_sources(vkocrengine PRIVATE
  textord/box_run_words.cpp
  textord/count_tally.cpp
  textord/gap_map.cpp
  textord/spacing_measures.cpp
  textord/word_break.cpp
)
