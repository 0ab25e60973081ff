vk_add_test(engine_adapt_tests
  SOURCES
    AdaptedTemplatesTest.cpp
    TrainingOutputTest.cpp
  LIBS vkocrengine)
target_include_directories(engine_adapt_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
