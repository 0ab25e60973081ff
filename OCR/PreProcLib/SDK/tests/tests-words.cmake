vk_add_test(engine_words_tests
  SOURCES
    WordNormaliseTest.cpp
    EngineUtilitiesTest.cpp
    WordLineFitsTest.cpp
    WordXHeightTest.cpp
    RowTidyingTest.cpp
    PageOrientationTest.cpp
    ColumnSplitTest.cpp
    VerticalColumnsTest.cpp
    PageTextOrderTest.cpp
  LIBS vkocrengine)
