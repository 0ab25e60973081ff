# Annotation fonts: factory and records, resolution and fall-back, shaping, pdfmark objects.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VKPDFANNOT_HB REQUIRED IMPORTED_TARGET harfbuzz)
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfAnnotFontFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfAnnotFontRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfAnnotFontResolve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfAnnotFontShaping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfAnnotFontPdfmark.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS PkgConfig::VKPDFANNOT_HB)
