# SVG pages walked into writer calls.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriterSvg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SvgPageText.cpp)
list(APPEND VKDOCWRT_LIBS vksvg)
