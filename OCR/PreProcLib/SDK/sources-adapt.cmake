# Adapted templates, the adaptive classifier and its learning.
target_sources(vkocrengine PRIVATE
  classify/adapted_templates.cpp
)
