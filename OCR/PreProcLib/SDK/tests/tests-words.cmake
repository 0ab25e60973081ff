vk_add_test(engine_words_tests
  SOURCES
    WordNormaliseTest.cpp
    EngineUtilitiesTest.cpp
    WordLineFitsTest.cpp
    WordXHeightTest.cpp
    RowTidyingTest.cpp
    PageOrientationTest.cpp
    ColumnSplitTest.cpp
    VerticalColumnsTest.cpp
    PageTextOrderTest.cpp
  LIBS vkocrengine)
# Orientation on OCR test pages drawn by the test-page tool.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_orientation_pages_tests
  SOURCES
    OrientationPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_orientation_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_orientation_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
