vk_add_test(engine_fitters_tests
  SOURCES
    LineFittersTest.cpp
    SortedFloatsTest.cpp
    BoxFileTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_components_tests
  SOURCES
    CrackScanTest.cpp
    BlobNestingTest.cpp
    SizeClassesTest.cpp
    ComponentFindingTest.cpp
  LIBS vkocrengine)
