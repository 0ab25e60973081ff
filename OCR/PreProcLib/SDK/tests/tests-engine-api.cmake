vk_add_test(engine_class_tables_tests
  SOURCES ClassTablesTest.cpp
  LIBS vkocrengine)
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
