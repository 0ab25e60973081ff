find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_w47b_tests
  SOURCES
    JaZhWordsTest.cpp
    KoWordsTest.cpp
    SquareRowsTest.cpp
    WordMakingTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_w47b_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
# Word making on OCR test pages, beside ocrad and gocr.
vk_add_test(engine_w47b_pages
  SOURCES
    WordPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_w47b_pages SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_w47b_pages PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
