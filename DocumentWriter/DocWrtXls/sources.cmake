# Spreadsheet (XLS) writer: BIFF8 records and the writer operations; the
# workbook goes into a compound file through the shared storage.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/XlsBiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XlsDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XlsWriterOps.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS vk_dox_shared)
