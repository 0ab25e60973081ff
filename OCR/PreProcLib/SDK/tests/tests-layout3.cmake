vk_add_test(engine_layout3_tests
  SOURCES
    LineBuilderTest.cpp
    LayoutPassTest.cpp
  LIBS vkocrengine)
