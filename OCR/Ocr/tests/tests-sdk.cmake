# What a user of the library meets first: status texts and engine creation.
list(APPEND VK_OCR_EXTRA_TESTS ${CMAKE_CURRENT_LIST_DIR}/OcrStatusTextTests.cpp)
