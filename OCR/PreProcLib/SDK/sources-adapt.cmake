# Adapted templates, the adaptive classifier and its learning, training output.
target_sources(vkocrengine PRIVATE
  classify/adapted_templates.cpp
  classify/training_output.cpp
)
