vk_add_test(docwrt_pdf_ops_tests
  SOURCES PdfTestSupport.cpp PdfWriterRowTest.cpp
  LIBS vkdocwrt_internal)
