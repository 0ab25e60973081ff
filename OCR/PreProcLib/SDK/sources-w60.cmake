# Recognition results, second share: the character records of a word, the
# word output with its output-time acceptance, the page output pass, and the
# page, block and row quality rejection.
target_sources(vkocrengine PRIVATE
  ccmain/word_chars_output.cpp
  ccmain/word_output.cpp
  ccmain/page_output.cpp
  ccmain/quality_rejection.cpp
)
