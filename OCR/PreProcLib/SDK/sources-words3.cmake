target_sources(vkocrengine PRIVATE
  textord/cell_edge_chop.cpp
)
