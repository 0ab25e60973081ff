# Drawing objects: charts, form controls and pictures.
vk_add_test(xls_viwer_chart SOURCES XlsViwerChartTest.cpp LIBS vfxls_core)
target_include_directories(xls_viwer_chart PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
vk_add_test(xls_viwer_controls SOURCES XlsViwerControlsTest.cpp LIBS vfxls_core vkfil)
target_include_directories(xls_viwer_controls PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/chart/tests)
