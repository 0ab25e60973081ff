target_sources(vkocrengine PRIVATE
  textord/poly_chop.cpp
)
