vk_add_test(engine_page_rows_tests
  SOURCES
    RuleErasureTest.cpp
    BlobBoxExportTest.cpp
    RowMakingTest.cpp
    UnderlineRestorationTest.cpp
  LIBS vkocrengine)
# Row making for whole pages, drawn with OpenCV.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_page_rows_drawn_tests
  SOURCES
    PageRowsTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_page_rows_drawn_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
vk_add_test(engine_page_row_checks
  SOURCES
    PageRowChecksTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_page_row_checks SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_page_row_checks PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
