# Recognition results, second share: the character records of a word.
target_sources(vkocrengine PRIVATE
  ccmain/word_chars_output.cpp
)
