# ALTO XML writer: the document tree, the conversion of OCR documents and the
# writer operations of positioned text.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AltoWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AltoLanguages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AltoConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AltoWriterOps.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkcommon)
