# The text of recognised pages in PDF and the other writers, read back by
# poppler, MuPDF, pdfminer, LibreOffice and python-docx.
vk_add_test(docwrt_ocr_pdf_tests
  SOURCES DocWrtTestSupport.cpp WriterConsumerSupport.cpp OcrPdfTextLayerTest.cpp OcrColumnPagesTest.cpp
  LIBS vkdocwrt vkdrw)
set_tests_properties(docwrt_ocr_pdf_tests PROPERTIES LABELS "consumer")
