# Recognition control: page words into segmentation words and back.
target_sources(vkocrengine PRIVATE
  ccmain/chop_conversions.cpp
)
# The word recogniser interface over the word matcher.
target_sources(vkocrengine PRIVATE
  ccmain/word_recogniser.cpp
)
# The segmentation-pass entries, blob callbacks and after-reading tests.
target_sources(vkocrengine PRIVATE
  ccmain/segmentation_passes.cpp
)
# Reading a word under each of its row hypotheses.
target_sources(vkocrengine PRIVATE
  ccmain/row_hypotheses.cpp
)
# Confirming and installing the chosen row hypothesis.
target_sources(vkocrengine PRIVATE
  ccmain/hypothesis_install.cpp
)
# Reading a word under its row hint and the choice between the two readings.
target_sources(vkocrengine PRIVATE
  ccmain/row_hint_choice.cpp
  ccmain/row_hint_reading.cpp
)
