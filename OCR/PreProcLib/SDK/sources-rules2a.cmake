# Second block of the main shape rules.
target_sources(vkocrengine PRIVATE
  wordrec/shape_tests_second.cpp
  wordrec/shape_rules_second.cpp
)
