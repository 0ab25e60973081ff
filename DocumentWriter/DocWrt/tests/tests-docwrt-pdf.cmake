# The text layer of recognised pages in PDF, read back by poppler and MuPDF.
vk_add_test(docwrt_ocr_pdf_tests
  SOURCES DocWrtTestSupport.cpp WriterConsumerSupport.cpp OcrPdfTextLayerTest.cpp
  LIBS vkdocwrt vkdrw)
set_tests_properties(docwrt_ocr_pdf_tests PROPERTIES LABELS "consumer")
