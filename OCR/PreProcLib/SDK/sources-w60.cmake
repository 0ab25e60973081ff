# Recognition results, second share: the character records of a word, the
# word output with its output-time acceptance, the page output pass, the
# page, block and row quality rejection, and a word's own x-height.
target_sources(vkocrengine PRIVATE
  ccmain/word_chars_output.cpp
  ccmain/word_output.cpp
  ccmain/page_output.cpp
  ccmain/quality_rejection.cpp
  ccmain/xheight_fix.cpp
  ccmain/fuzzy_spaces.cpp
  ccmain/reject_refinements.cpp
)
