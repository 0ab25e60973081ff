vk_add_test(engine_first_pass_parts_tests
  SOURCES
    NormalisedCopiesTest.cpp
    ChoiceFixupsTest.cpp
    ControlUtilitiesTest.cpp
    FontVotesTest.cpp
    WideBlobSplitTest.cpp
    WordShapeChecksTest.cpp
    SecondOpinionTest.cpp
    RowHypothesisChoiceTest.cpp
    RowHypothesisFinalTest.cpp
    ResultCheckTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "RAW_ID_USES=${CMAKE_SOURCE_DIR}/tools/langdata/raw_id_uses.tsv"
      "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
add_dependencies(engine_first_pass_parts_tests langdata)
vk_add_test(engine_font_votes_english_tests
  SOURCES FontVotesEnglishTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_font_votes_english_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(engine_font_votes_english_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(engine_font_votes_english_tests langdata)
