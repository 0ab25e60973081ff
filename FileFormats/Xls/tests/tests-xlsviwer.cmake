# The cell painters over sheet models the test builds.
vk_add_test(xls_viwer SOURCES XlsViwerTest.cpp LIBS vfxls_core)
target_include_directories(xls_viwer PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
# Against LibreOffice's print of fixtures/paint.xls (make_paint_fixture.py).
vk_add_test(xls_viwer_compare SOURCES XlsViwerCompareTest.cpp LIBS vfxls_core vkfil)
target_include_directories(xls_viwer_compare PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
# The plug-in's entry points over the fixtures, and its page painter.
vk_add_test(xls_plugin SOURCES XlsPluginTest.cpp LIBS vfxls_internal vkfil)
# Against LibreOffice's print of fixtures/page.xls (make_page_fixture.py) and
# fixtures/shapes.xls (make_shapes_fixture.py).
vk_add_test(xls_plugin_road SOURCES XlsPluginRoadTest.cpp LIBS vfxls_internal vkfil)
target_include_directories(xls_plugin_road PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
# The shape style and the object pass over shapes the test builds.
vk_add_test(xls_viwer_shape_style SOURCES XlsViwerShapeStyleTest.cpp LIBS vfxls_core)
target_include_directories(xls_viwer_shape_style PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
# One workbook through the XLS and the XLSX road of the file host: cell text
# positions against each other (LibreOffice saves fixtures/paint.xls as XLSX).
vk_add_test(xls_xlsx_positions SOURCES XlsXlsxPositionsTest.cpp LIBS vkfil vkdrw vkkrn ENV ${XLS_TEST_ENV})
target_include_directories(xls_xlsx_positions PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
add_dependencies(xls_xlsx_positions vfxls vfxlx)
# Every page of every fixture through the file host, as `vkdoc render` takes it;
# print titles judged by LibreOffice's PDF export of the same XLS.
vk_add_test(xls_host_pages SOURCES XlsHostPagesTest.cpp XlsPrintTitlesTest.cpp LIBS vkfil vkkrn vkdoccore ENV ${XLS_TEST_ENV})
add_dependencies(xls_host_pages vfxls)
target_include_directories(xls_host_pages PRIVATE ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/Shared/tests)
