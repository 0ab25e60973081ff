# PDF writer images: every compression read back by independent PDF tools.
vk_add_test(docwrt_pdf_images_tests
  SOURCES PdfTestSupport.cpp PdfImageTestSupport.cpp PdfWrtImageFiltersTest.cpp PdfWrtBitmapTest.cpp
    PdfWrtBitmapApiTest.cpp PdfWrtPngCoderTest.cpp
  LIBS vkdocwrt_internal vkfil vkkrn)
# A CMYK JPEG with Adobe's marker, written by a libjpeg program of ours.
target_compile_definitions(docwrt_pdf_images_tests PRIVATE
  PDFWRT_CMYK_JPEG="${CMAKE_SOURCE_DIR}/fuzz/pdf_images/seeds/adobe-cmyk.jpg")
