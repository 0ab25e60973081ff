# Whole-page segmentation checks on OCR test pages drawn by our script.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_segment_pages_tests
  SOURCES
    SegmentPagePagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_segment_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_segment_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
# The banded growth of the layout raster against the serial growth.
vk_add_test(engine_raster_growth_tests
  SOURCES
    RasterGrowthTest.cpp
  LIBS vkocrengine)
