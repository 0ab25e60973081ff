vk_add_test(engine_first_pass_parts_tests
  SOURCES
    NormalisedCopiesTest.cpp
    ChoiceFixupsTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_first_pass_parts_tests langdata)
