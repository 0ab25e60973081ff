target_sources(vkocrengine PRIVATE layout/raster_growth.cpp)
