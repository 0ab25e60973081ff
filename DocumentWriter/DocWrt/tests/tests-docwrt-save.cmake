# Saves that replace their target only once complete (full disk, devices, modes).
vk_add_test(docwrt_save_tests
  SOURCES WriterConsumerSupport.cpp SafeSaveTest.cpp
  LIBS vkdocwrt vkdrw)
