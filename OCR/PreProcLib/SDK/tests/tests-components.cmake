vk_add_test(engine_fitters_tests
  SOURCES
    LineFittersTest.cpp
    SortedFloatsTest.cpp
    BoxFileTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_components_tests
  SOURCES
    CrackScanTest.cpp
    BlobNestingTest.cpp
    SizeClassesTest.cpp
    ComponentFindingTest.cpp
    OutlineFiltersTest.cpp
    BlobFiltersTest.cpp
    SolidComponentsTest.cpp
    BlobBoxGeometryTest.cpp
  LIBS vkocrengine)
# OpenCV judges the component finding on the OCR test pages; only this test
# links it.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_component_pages_tests
  SOURCES
    ComponentPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_component_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_component_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
