vk_add_test(engine_shape_tests
  SOURCES
    ShapeFrameTest.cpp
    CrossingRunTestsTest.cpp
    HoleBandTestsTest.cpp
    OpenDiagonalTestsTest.cpp
    SevenTwoZTestsTest.cpp
    ZoneRasterTest.cpp
    SideProfileTest.cpp
    HolePairTestsTest.cpp
    RingTestsTest.cpp
    BowlStemTestsTest.cpp
    OpenBowlTestsTest.cpp
    StemTestsTest.cpp
    DotStemTestsTest.cpp
    ShapeRobustnessTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_shape_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vk_add_test(engine_shape_glyph_tests
  SOURCES
    ShapeGlyphTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_shape_glyph_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
