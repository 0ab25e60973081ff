# Text measuring and run fitting of the OCR text pass, zone nesting.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextMeasure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrTextFit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrZoneNesting.cpp)
list(APPEND VKDOCWRT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontMetrics.cpp)
# SVG pages walked into writer calls.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriterSvg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SvgPageText.cpp)
list(APPEND VKDOCWRT_LIBS vksvg)
list(APPEND VKDOCWRT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/OcrTableCells.cpp)
