target_sources(vkocrengine PRIVATE
  ccstruct/line_fitters.cpp
  ccstruct/box_file.cpp
  textord/sorted_floats.cpp
)
