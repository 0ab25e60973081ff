target_sources(vkocrengine PRIVATE
  layout/block_services.cpp
  layout/region_dissolve.cpp
)
