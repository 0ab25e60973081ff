# Third and last blocks of the main shape rules, and the remaining shape-test bindings.
target_sources(vkocrengine PRIVATE
  wordrec/shape_rules_third.cpp
  wordrec/shape_rules_last.cpp
  wordrec/shape_tests_bound.cpp
)
