# Drawing objects: charts, text boxes, form controls and pictures. The
# LibreOffice-judged tests read fixtures of make_chart_kinds_fixture.py,
# make_textboxes_fixture.py, make_controls_fixture.py and
# make_pictures_fixture.py; xls_viwer_concurrent also runs in the
# ThreadSanitizer tree.
function(xls_viwer_test name source)
  vk_add_test(${name} SOURCES ${source} LIBS vfxls_core cfb_test_support vkfil ENV ${XLS_TEST_ENV})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
    ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
xls_viwer_test(xls_viwer_chart XlsViwerChartTest.cpp)
xls_viwer_test(xls_viwer_controls XlsViwerControlsTest.cpp)
xls_viwer_test(xls_viwer_shape_text XlsViwerShapeTextTest.cpp)
xls_viwer_test(xls_viwer_chart_kinds XlsViwerChartKindsTest.cpp)
xls_viwer_test(xls_viwer_concurrent XlsViwerConcurrentTest.cpp)
xls_viwer_test(xls_viwer_text_boxes XlsViwerTextBoxesTest.cpp)
xls_viwer_test(xls_viwer_controls_compare XlsViwerControlsCompareTest.cpp)
xls_viwer_test(xls_viwer_pictures_compare XlsViwerPicturesCompareTest.cpp)
