target_sources(vkocrengine PRIVATE
  textord/prop_words.cpp
  textord/word_spacing.cpp
)
