target_sources(vkocrengine PRIVATE
  ccstruct/line_fitters.cpp
  ccstruct/box_file.cpp
  ccstruct/zone_file.cpp
  ccstruct/blob_box_geometry.cpp
  textord/sorted_floats.cpp
  textord/textord_instance.cpp
  textord/crack_scan.cpp
  textord/outline_filters.cpp
  textord/blob_nesting.cpp
  textord/blob_filters.cpp
  textord/edge_extraction.cpp
  textord/size_classes.cpp
  textord/component_finding.cpp
  textord/solid_components.cpp
)
