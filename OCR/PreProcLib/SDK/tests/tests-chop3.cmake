vk_add_test(engine_arch_stem_tests
  SOURCES
    ArchStemTestsTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_arch_stem_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
