# Recognition results, second share: the character records of a word, the
# word output with its output-time acceptance, and the page output pass.
target_sources(vkocrengine PRIVATE
  ccmain/word_chars_output.cpp
  ccmain/word_output.cpp
  ccmain/page_output.cpp
)
