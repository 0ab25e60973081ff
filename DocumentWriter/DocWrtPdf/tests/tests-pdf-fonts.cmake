vk_add_test(docwrt_pdf_fonts_tests
  SOURCES PdfTestSupport.cpp PdfWrtFontsTest.cpp PdfWrtTextRunTest.cpp
  LIBS vkdocwrt_internal)
# Through the public API of the shared library, where every writer slot is in.
vk_add_test(docwrt_pdf_text_api_tests
  SOURCES PdfTestSupport.cpp PdfWrtTextApiTest.cpp
  LIBS vkdocwrt)
