# Word recognition: arch and stem shape tests used by the chopper.
target_sources(vkocrengine PRIVATE
  wordrec/arch_stem_tests.cpp
)
