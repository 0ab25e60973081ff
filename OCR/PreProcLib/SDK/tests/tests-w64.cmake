# The engine API over the page layout's entries, on a drawn page.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
vk_add_test(engine_layout_entries_tests
  SOURCES LayoutEntriesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_layout_entries_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
vk_add_test(engine_setup_steps_tests
  SOURCES EngineSetupStepsTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_setup_steps_tests langdata)
vk_add_test(engine_wrapper_analysis_tests
  SOURCES PreProcAnalysisTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
target_include_directories(engine_wrapper_analysis_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
add_dependencies(engine_wrapper_analysis_tests langdata)
