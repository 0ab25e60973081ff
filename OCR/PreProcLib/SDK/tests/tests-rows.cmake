vk_add_test(engine_rows_tests
  SOURCES
    PageGradientTest.cpp
    RowStatisticsTest.cpp
    RowFitsTest.cpp
    RowPlacementTest.cpp
  LIBS vkocrengine)
# The row-making page test reads the OCR test pages through OpenCV, as the
# component test does.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_row_pages_tests
  SOURCES
    RowPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_row_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_row_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
