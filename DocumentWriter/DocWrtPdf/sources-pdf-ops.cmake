# PDF writer operations: the writer row, its drawing, bookmarks and image store.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfWriterOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWriterDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWriterBookmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWriterImageStore.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkpdf)
# Plot domains and axes, diagnostics.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtPlot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtPlotTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtAxis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtDiagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtHints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtContentFile.cpp)
