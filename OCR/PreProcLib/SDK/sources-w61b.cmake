target_sources(vkocrengine PRIVATE
  ccmain/choice_fixups.cpp
  ccmain/list_positions.cpp
  ccmain/normalised_copies.cpp
)
