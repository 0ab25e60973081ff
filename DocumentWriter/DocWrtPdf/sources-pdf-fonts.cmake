# PDF writer: fonts, font objects with embedded subsets, Type 1 font files,
# text operators and page text.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtEngineFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtFontNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtFontObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtFontFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtType1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfWrtTextRun.cpp)
