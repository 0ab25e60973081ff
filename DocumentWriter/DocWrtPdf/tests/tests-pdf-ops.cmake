vk_add_test(docwrt_pdf_ops_tests
  SOURCES PdfTestSupport.cpp PdfWriterRowTest.cpp PdfWrtPlotTest.cpp PdfWrtContentFileTest.cpp
  LIBS vkdocwrt_internal)
