# RTF writer: output streams and tables, the RTF document object and the
# writer operations.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RtfStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtfDocumentWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtfDocumentShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtfWriterOps.cpp)
