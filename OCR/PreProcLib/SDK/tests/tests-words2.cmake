vk_add_test(engine_words2_tests
  SOURCES
    BlobGapEstimateTest.cpp
    CellRegularityTest.cpp
    ChainChopTest.cpp
    FixedPitchTest.cpp
    PitchCellsTest.cpp
    PitchSyncTest.cpp
    PropWordsTest.cpp
    RowGapPitchTest.cpp
    RowPitchSettlementTest.cpp
    WordLinesTest.cpp
    WordRevisionTest.cpp
    WordSpacingTest.cpp
  LIBS vkocrengine)
