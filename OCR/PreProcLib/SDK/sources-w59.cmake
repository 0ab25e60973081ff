# Third block of the main shape rules.
target_sources(vkocrengine PRIVATE
  wordrec/shape_rules_third.cpp
  wordrec/shape_rules_last.cpp
  wordrec/shape_tests_bound.cpp
)
