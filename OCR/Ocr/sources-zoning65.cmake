# The overlapping-zone lists of engine zones.
list(APPEND VK_OCR_EXTRA_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZoneOverlaps.cpp)
