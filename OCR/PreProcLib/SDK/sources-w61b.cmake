target_sources(vkocrengine PRIVATE
  ccmain/choice_fixups.cpp
  ccmain/control_utilities.cpp
  ccmain/font_votes.cpp
  ccmain/list_positions.cpp
  ccmain/normalised_copies.cpp
  ccmain/result_check.cpp
  ccmain/row_hypothesis_choice.cpp
  ccmain/row_hypothesis_final.cpp
  ccmain/second_opinion.cpp
  ccmain/wide_blob_split.cpp
  ccmain/word_shape_checks.cpp
)
