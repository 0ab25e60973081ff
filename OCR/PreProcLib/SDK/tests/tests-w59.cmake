# Third block of the main shape rules.
vk_add_test(engine_third_rules_tests
  SOURCES
    ThirdRulesTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
target_compile_definitions(engine_third_rules_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# Last block of the main shape rules.
vk_add_test(engine_last_rules_tests
  SOURCES
    LastRulesTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
target_compile_definitions(engine_last_rules_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# Shape tests bound in the built-in table, and what binding them changes.
vk_add_test(engine_bound_shape_tests
  SOURCES
    BoundShapeTestsTest.cpp
  LIBS vkocrengine vkinttemp_writer
  ENV "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
target_compile_definitions(engine_bound_shape_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
