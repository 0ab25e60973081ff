# PDF writer images: every compression read back by independent PDF tools.
vk_add_test(docwrt_pdf_images_tests
  SOURCES PdfTestSupport.cpp PdfImageTestSupport.cpp PdfWrtImageFiltersTest.cpp PdfWrtBitmapTest.cpp
    PdfWrtBitmapApiTest.cpp PdfWrtPngCoderTest.cpp
  LIBS vkdocwrt_internal vkfil vkkrn)
