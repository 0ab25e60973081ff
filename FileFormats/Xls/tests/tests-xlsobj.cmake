# Drawing objects: charts, form controls and pictures.
vk_add_test(xls_viwer_chart SOURCES XlsViwerChartTest.cpp LIBS vfxls_core)
target_include_directories(xls_viwer_chart PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
vk_add_test(xls_viwer_controls SOURCES XlsViwerControlsTest.cpp LIBS vfxls_core vkfil)
target_include_directories(xls_viwer_controls PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
# fixtures/chart_kinds.xls from make_chart_kinds_fixture.py, judged against
# LibreOffice's XLSX and PDF conversions.
vk_add_test(xls_viwer_chart_kinds SOURCES XlsViwerChartKindsTest.cpp LIBS vfxls_core cfb_test_support
  ENV ${XLS_TEST_ENV})
target_include_directories(xls_viwer_chart_kinds PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
set_tests_properties(xls_viwer_chart_kinds PROPERTIES TIMEOUT 300)
# Several threads painting the objects of one loaded workbook (also run in the
# ThreadSanitizer tree).
vk_add_test(xls_viwer_concurrent SOURCES XlsViwerConcurrentTest.cpp LIBS vfxls_core cfb_test_support vkfil
  ENV ${XLS_TEST_ENV})
target_include_directories(xls_viwer_concurrent PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
vk_add_test(xls_viwer_shape_text SOURCES XlsViwerShapeTextTest.cpp LIBS vfxls_core)
target_include_directories(xls_viwer_shape_text PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
# fixtures/textboxes.xls from make_textboxes_fixture.py, judged against
# pdftotext of LibreOffice's PDF.
vk_add_test(xls_viwer_text_boxes SOURCES XlsViwerTextBoxesTest.cpp LIBS vfxls_core cfb_test_support vkfil
  ENV ${XLS_TEST_ENV})
target_include_directories(xls_viwer_text_boxes PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
set_tests_properties(xls_viwer_text_boxes PROPERTIES TIMEOUT 300)
# fixtures/controls.xls from make_controls_fixture.py, judged against
# pdftoppm's rendering of LibreOffice's PDF.
vk_add_test(xls_viwer_controls_compare SOURCES XlsViwerControlsCompareTest.cpp LIBS vfxls_core cfb_test_support vkfil
  ENV ${XLS_TEST_ENV})
target_include_directories(xls_viwer_controls_compare PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
set_tests_properties(xls_viwer_controls_compare PROPERTIES TIMEOUT 300)
# fixtures/pictures.xls from make_pictures_fixture.py, judged against
# pdftoppm's rendering of LibreOffice's PDF.
vk_add_test(xls_viwer_pictures_compare SOURCES XlsViwerPicturesCompareTest.cpp LIBS vfxls_core cfb_test_support vkfil
  ENV ${XLS_TEST_ENV})
target_include_directories(xls_viwer_pictures_compare PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
set_tests_properties(xls_viwer_pictures_compare PROPERTIES TIMEOUT 300)
