vk_add_test(engine_layout3_tests
  SOURCES
    LineBuilderTest.cpp
    LayoutPassTest.cpp
    BuilderMergeTest.cpp
  LIBS vkocrengine)
# The whole pass on OCR test pages, read by OpenCV.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_layout_pass_pages_tests
  SOURCES
    LayoutPassPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_layout_pass_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_layout_pass_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
