# Page loops over a hand-built page with step doubles.
vk_add_test(engine_page_loop_tests
  SOURCES
    PageLoopTest.cpp
    page_loop_support.cpp
  LIBS vkocrengine)
# The threaded page loop's workers share the English data the build makes.
vk_add_test(engine_threaded_page_loop_tests
  SOURCES
    ThreadedPageLoopTest.cpp
    page_loop_support.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_threaded_page_loop_tests langdata)
# The harness's page run over the English data the build makes, and its
# reading order of the layout's blocks.
vk_add_test(engine_page_run_tests
  SOURCES EnginePageRunTest.cpp BlockReadingOrderTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_page_run_tests langdata)
# vkocrharness run as a program on a drawn page.
if(TARGET vkocrharness)
  find_package(OpenCV QUIET COMPONENTS core imgproc imgcodecs)
endif()
if(TARGET vkocrharness AND OpenCV_FOUND)
  vk_add_test(engine_harness_tests
    SOURCES EngineHarnessTest.cpp
    LIBS ${OpenCV_LIBS}
    ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
  target_include_directories(engine_harness_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  add_dependencies(engine_harness_tests vkocrharness langdata)
  # Serial and threaded recognition of one drawn page, record for record.
  vk_add_test(engine_threaded_same_text_tests
    SOURCES ThreadedSerialSameTextTest.cpp
    LIBS vkocrengine ${OpenCV_LIBS}
    ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
  target_include_directories(engine_threaded_same_text_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_compile_definitions(engine_threaded_same_text_tests PRIVATE
    ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
  add_dependencies(engine_threaded_same_text_tests langdata)
endif()
