# Agreed-choice, zone and recognition-mode rule bases of the classifier.
target_sources(vkocrengine PRIVATE
  wordrec/agreed_choice_rules.cpp
  wordrec/digit_zone_rules.cpp
  wordrec/field_data_rules.cpp
  wordrec/mode_rules.cpp
  wordrec/similar_rescoring.cpp
)
