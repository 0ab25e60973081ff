# The first pass over one word, read through the built English data.
vk_add_test(engine_first_pass_tests
  SOURCES
    FirstPassTest.cpp
    CjkFirstPassTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_first_pass_tests langdata)
