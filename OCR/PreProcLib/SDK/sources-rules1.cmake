# Blob classification entry and its shape-rule bases.
target_sources(vkocrengine PRIVATE
  wordrec/poly_copy.cpp
  wordrec/choice_effects.cpp
  wordrec/shape_test_table.cpp
  wordrec/decision_stages.cpp
  wordrec/classify_entry.cpp
  wordrec/outline_profile.cpp
  wordrec/shape_rules.cpp
  wordrec/shape_rules_first.cpp
  wordrec/shape_rules_round.cpp
  wordrec/shape_rules_signs.cpp
  wordrec/entry_rules.cpp
  wordrec/template_check.cpp
)
