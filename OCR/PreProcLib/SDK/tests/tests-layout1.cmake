vk_add_test(engine_layout_tests
  SOURCES
    NodeLinksTest.cpp
    LayoutGeometryTest.cpp
    PictureBlobsTest.cpp
    StrokeFilterTest.cpp
    LayoutGraphTest.cpp
    RegionDirectionTest.cpp
  LIBS vkocrengine)
# The OCR test pages, read by OpenCV, judge the layout graph.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_layout_pages_tests
  SOURCES
    LayoutPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_layout_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_layout_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
