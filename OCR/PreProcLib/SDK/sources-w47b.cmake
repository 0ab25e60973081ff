target_sources(vkocrengine PRIVATE
  textord/square_rows.cpp
)
