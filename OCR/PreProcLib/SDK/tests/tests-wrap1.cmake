vk_add_test(engine_wrapper_tests
  SOURCES EngineParametersTest.cpp PreProcEngineTest.cpp PreProcInstanceTest.cpp ConvertResultsTest.cpp
    PreProcOperationsTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_wrapper_tests langdata)
