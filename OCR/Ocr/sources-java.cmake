# Exports for a managed layer, and the Java binding when a JDK is here.
list(APPEND VK_OCR_EXTRA_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ManagedLayerExports.cpp)
include(${CMAKE_SOURCE_DIR}/cmake/VkJni.cmake)
if(VK_JNI_FOUND)
  file(GLOB VK_OCR_JNI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Java/jni/*.cpp)
  list(APPEND VK_OCR_EXTRA_SOURCES ${VK_OCR_JNI_SOURCES})
  set_source_files_properties(${VK_OCR_JNI_SOURCES} PROPERTIES INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/Java/jni;${VK_JNI_INCLUDE_DIRS}")
endif()
