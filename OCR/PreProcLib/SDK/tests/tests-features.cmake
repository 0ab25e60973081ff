vk_add_test(engine_glyph_classify_tests
  SOURCES
    GlyphClassifyTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_glyph_classify_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vk_add_test(engine_classify_tests
  SOURCES
    IntFeatureTest.cpp
    IntTemplatesTest.cpp
    IntMatcherTest.cpp
    IntTempFileTest.cpp
    FeatureOutlineTest.cpp
    PrototypeFileTest.cpp
  LIBS vkocrengine vkinttemp_writer)
target_compile_definitions(engine_classify_tests PRIVATE INTTEMP_SEED_DIR="${CMAKE_SOURCE_DIR}/fuzz/engine_inttemp/seeds")
