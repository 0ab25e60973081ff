vk_add_test(engine_arch_stem_tests
  SOURCES
    ArchStemTestsTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_arch_stem_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
# The best-first search reads words through the built English dictionary.
vk_add_test(engine_bestfirst_tests
  SOURCES
    BestFirstTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_bestfirst_tests langdata)
vk_add_test(engine_chop_improve_tests
  SOURCES
    ChopImproveTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_word_match_tests
  SOURCES
    WordMatchTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_word_match_tests langdata)
