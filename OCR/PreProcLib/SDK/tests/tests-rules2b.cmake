vk_add_test(engine_mode_rule_tests
  SOURCES
    AgreedChoiceRulesTest.cpp
    DigitZoneRulesTest.cpp
    FieldDataRulesTest.cpp
    ModeRulesTest.cpp
    SimilarRescoringTest.cpp
    ModeRulesRobustnessTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv"
      "RAW_ID_USES=${CMAKE_SOURCE_DIR}/tools/langdata/raw_id_uses.tsv")
target_compile_definitions(engine_mode_rule_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
