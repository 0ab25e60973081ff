vk_add_test(engine_shape2_tests
  SOURCES
    ProfileFeaturesTest.cpp
    ArchBarTestsTest.cpp
    FTestsTest.cpp
    TBowlTestsTest.cpp
    HoleEdgeInkTestsTest.cpp
    PunctuationMTestsTest.cpp
    ThreeFiveVTestsTest.cpp
    ShapeRobustness2Test.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_shape2_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vk_add_test(engine_shape2_glyph_tests
  SOURCES
    ShapeGlyph2Test.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_shape2_glyph_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
