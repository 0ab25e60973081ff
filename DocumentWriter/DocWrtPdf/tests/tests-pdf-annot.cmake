# Annotation fonts; HarfBuzz is the independent judge of glyph ids and metrics.
vk_add_test(docwrt_pdf_annot_tests
  SOURCES PdfAnnotFontTestSupport.cpp PdfAnnotFontRecordTest.cpp PdfAnnotFontResolveTest.cpp
          PdfAnnotFontShapingTest.cpp PdfAnnotFontPdfmarkTest.cpp PdfAnnotFontDistillTest.cpp
  LIBS vkdocwrt_internal PkgConfig::VKPDFANNOT_HB)
