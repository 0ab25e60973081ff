vk_add_test(engine_seam_tests
  SOURCES
    SeamTest.cpp
    SplitGeometryTest.cpp
    MatchTableTest.cpp
    WordrecCallbacksTest.cpp
    ShapeCutsTest.cpp
    SeamSearchTest.cpp
    SplitFindersTest.cpp
    CharRulesTest.cpp
    ChopperTest.cpp
  LIBS vkocrengine)
# Touching pairs from OCR test pages (drawn by tools/ocrtruth with Debian's
# fonts) against the general seam search.
vk_add_test(engine_touching_pairs_tests
  SOURCES
    TouchingPairsTest.cpp
  LIBS vkocrengine)
target_include_directories(engine_touching_pairs_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(engine_touching_pairs_tests PRIVATE
  OCRTRUTH_PY="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py"
  TOUCHING_PAIRS_PY="${CMAKE_CURRENT_SOURCE_DIR}/touching_pairs.py")
