# PDF writer images: the bitmap operation and the image objects with their
# filters, palettes and soft masks.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtBitmapCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtImageObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtPngCoder.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkfil)
