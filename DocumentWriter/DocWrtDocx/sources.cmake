# DOCX writer of recognised pages and the document builders (DOCX, text).
find_package(ZLIB REQUIRED)
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DocxPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxTheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxColumns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxWriterOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxWriterText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxWriterShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxWriterRow.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS ZLIB::ZLIB vkcommon)
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DocumentBuilderWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocxBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextBuilder.cpp)
