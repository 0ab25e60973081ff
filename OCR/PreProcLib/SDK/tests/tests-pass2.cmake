# The second recognition pass reads words through the built English data.
vk_add_test(engine_second_pass_tests
  SOURCES
    SecondPassStepTest.cpp
    FullStopJoinTest.cpp
    SecondPassTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_second_pass_tests langdata)
