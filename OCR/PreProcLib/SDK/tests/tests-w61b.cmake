vk_add_test(engine_first_pass_parts_tests
  SOURCES
    NormalisedCopiesTest.cpp
    ChoiceFixupsTest.cpp
    ControlUtilitiesTest.cpp
    FontVotesTest.cpp
    WideBlobSplitTest.cpp
    WordShapeChecksTest.cpp
    SecondOpinionTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "RAW_ID_USES=${CMAKE_SOURCE_DIR}/tools/langdata/raw_id_uses.tsv"
      "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
add_dependencies(engine_first_pass_parts_tests langdata)
