# PDF writer: the writer operations and the object layer beneath them.
find_package(ZLIB REQUIRED)
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfMemBuf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfMd5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtSecurity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtDocObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtIcc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtGraphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtArcs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtOutlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtAnnots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfRawObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtAssembly.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWriterRow.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS ZLIB::ZLIB vkcommon)
