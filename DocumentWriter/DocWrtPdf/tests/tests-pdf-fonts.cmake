vk_add_test(docwrt_pdf_fonts_tests
  SOURCES PdfTestSupport.cpp PdfWrtFontsTest.cpp PdfWrtTextRunTest.cpp
  LIBS vkdocwrt_internal)
