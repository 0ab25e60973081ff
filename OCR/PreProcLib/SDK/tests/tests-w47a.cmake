vk_add_test(engine_w47a_tests
  SOURCES
    PolyChopTest.cpp
    FixedPitchWordsTest.cpp
  LIBS vkocrengine)
# Monospace pages drawn by the OCR test-page tool.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_w47a_mono_pages
  SOURCES
    MonoPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_w47a_mono_pages SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_w47a_mono_pages PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
