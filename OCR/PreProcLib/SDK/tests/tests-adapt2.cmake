# The adaptive classifier against the built English data.
vk_add_test(engine_adaptive_classifier_tests
  SOURCES
    AdaptiveClassifierTest.cpp
    AdaptiveMatchTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_adaptive_classifier_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(engine_adaptive_classifier_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(engine_adaptive_classifier_tests langdata)
