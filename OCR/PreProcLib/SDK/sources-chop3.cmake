# Word recognition: arch and stem shape tests used by the chopper.
target_sources(vkocrengine PRIVATE
  wordrec/arch_stem_tests.cpp
)
# Best-first search over a chopped word's segmentations.
target_sources(vkocrengine PRIVATE
  wordrec/bestfirst.cpp
)
# Chop improvement of one blob: seam or division, and the no-seam handling.
target_sources(vkocrengine PRIVATE
  wordrec/chop_improve.cpp
)
# Chopping the worst blob until the word reads acceptably.
target_sources(vkocrengine PRIVATE
  wordrec/chop_loop.cpp
)
# The word matcher: chop drivers and the word recogniser's interface.
target_sources(vkocrengine PRIVATE
  wordrec/word_match.cpp
)
