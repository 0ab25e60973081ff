# Recognition control: word conversions.
vk_add_test(engine_control_words_tests
  SOURCES
    ChopConversionsTest.cpp
  LIBS vkocrengine)
# The word recogniser interface reads words through the built English data.
vk_add_test(engine_word_recogniser_tests
  SOURCES
    WordRecogniserTest.cpp
    SegmentationPassesTest.cpp
    RowHypothesesTest.cpp
    HypothesisInstallTest.cpp
    RowHintTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_word_recogniser_tests langdata)
