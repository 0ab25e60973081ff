# Text measuring and run fitting of the OCR text pass, zone nesting and table cells.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextMeasure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrTextFit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrZoneNesting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontMetrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrTableCells.cpp)
