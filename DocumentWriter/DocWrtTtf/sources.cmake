# TrueType font library: font objects, tables, cmap formats, naming table.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TtfParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmapSubtables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap14.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TtfApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingEngine.cpp)
list(APPEND VKDOCWRT_LIBS vkdrw)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkcommon)
