# The class-table files (good, malformed, truncated) are written at build time.
find_program(VK_CLASS_TABLES_PYTHON python3 REQUIRED)
set(VK_CLASS_TABLE_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/class_tables)
add_custom_command(
  OUTPUT ${VK_CLASS_TABLE_FIXTURES}/good.bin2
  COMMAND ${VK_CLASS_TABLES_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/make_class_tables.py ${VK_CLASS_TABLE_FIXTURES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_class_tables.py
  COMMENT "Writing the class-table test files"
  VERBATIM)
add_custom_target(engine_class_table_fixtures DEPENDS ${VK_CLASS_TABLE_FIXTURES}/good.bin2)
vk_add_test(engine_class_tables_tests
  SOURCES ClassTablesTest.cpp
  LIBS vkocrengine
  ENV "CLASS_TABLE_FIXTURES=${VK_CLASS_TABLE_FIXTURES}")
add_dependencies(engine_class_tables_tests engine_class_table_fixtures)
vk_add_test(engine_language_setup_tests
  SOURCES LanguageSetupTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "CHARSET_ORDER=${CMAKE_SOURCE_DIR}/tools/langdata/eng_charset_order.tsv")
add_dependencies(engine_language_setup_tests langdata)
vk_add_test(engine_plain_choice_tests
  SOURCES PlainChoiceTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_files_tests
  SOURCES EngineFilesTest.cpp
  LIBS vkocrengine)
