# HTML writer: the HTML engine (text, styles, web fonts, pictures, shapes),
# the writer operations of HTML, EPUB and MOBI, and the e-book packagings.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VKHTM_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc)
find_package(ZLIB REQUIRED)
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VectorMarkup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WoffBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Woff2Builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlWriterOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eWriters/EpubPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eWriters/MobiContainer.cpp)
list(APPEND VKDOCWRT_PRIVATE_LIBS PkgConfig::VKHTM_BROTLI ZLIB::ZLIB vkcommon)
