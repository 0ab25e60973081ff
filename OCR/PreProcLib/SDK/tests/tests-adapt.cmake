vk_add_test(engine_adapt_tests
  SOURCES
    AdaptedTemplatesTest.cpp
    TrainingOutputTest.cpp
  LIBS vkocrengine)
