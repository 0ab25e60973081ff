target_sources(vkocrengine PRIVATE
  textord/rule_erasure.cpp
)
