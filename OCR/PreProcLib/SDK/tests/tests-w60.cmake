vk_add_test(engine_output2_tests
  SOURCES
    WordCharsOutputTest.cpp
    WordOutputTest.cpp
    PageOutputTest.cpp
    QualityRejectionTest.cpp
    XHeightFixTest.cpp
    FuzzySpacesTest.cpp
    RejectRefinementsTest.cpp
  LIBS vkocrengine)
