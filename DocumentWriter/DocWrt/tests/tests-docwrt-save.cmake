# Saves that replace their target only once complete (full disk, devices, modes).
vk_add_test(docwrt_save_tests
  SOURCES WriterConsumerSupport.cpp SafeSaveTest.cpp
  LIBS vkdocwrt vkdrw)
# The resolution of pictures that store none.
target_sources(docwrt_save_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PictureResolutionTest.cpp)
target_link_libraries(docwrt_save_tests PRIVATE vkkrn)
