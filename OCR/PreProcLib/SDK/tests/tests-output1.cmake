vk_add_test(engine_output_tests
  SOURCES
    ResultBufferTest.cpp
    ResultProtocolTest.cpp
    CharStyleTest.cpp
    PageRecordFixesTest.cpp
    TextPatternTest.cpp
    PageStyleTest.cpp
  LIBS vkocrengine)
