# Word slant, the outline shear and stroke width the page loop uses, and
# the refit of a word's line sets.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_slant_tests
  SOURCES
    WordSlantTest.cpp
    RowPointSizesTest.cpp
    RecheckImageTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_slant_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
# Word slant on OCR test pages, upright, italic and sheared.
vk_add_test(engine_slant_pages
  SOURCES
    SlantPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_slant_pages SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_slant_pages PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
