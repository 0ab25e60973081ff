# The exports for a managed layer, tested in C++ whether or not a JDK is here.
list(APPEND VK_OCR_EXTRA_TESTS ${CMAKE_CURRENT_LIST_DIR}/ManagedLayerExportsTests.cpp)

# The Java binding's test: Java classes compiled at build time, run by the
# JVM with JNI checks against the libraries of this tree (not in fuzzing
# trees, whose sanitizer runtime lives in each executable).
if(VK_JNI_FOUND AND NOT VK_FUZZ)
  set(_vk_jni_tests ${CMAKE_SOURCE_DIR}/Common/Java/jni/tests)
  add_library(vkocrjnitest SHARED ${_vk_jni_tests}/VkocrJniTestSupport.cpp)
  target_include_directories(vkocrjnitest PRIVATE ${VK_INCLUDE_DIRS} ${VK_JNI_INCLUDE_DIRS})
  target_link_libraries(vkocrjnitest PRIVATE vkocr vkfil vkkrn)

  file(GLOB_RECURSE _vk_java_sources CONFIGURE_DEPENDS ${_vk_jni_tests}/java/*.java)
  file(GLOB _vk_jni_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Common/Java/jni/*.cpp)
  set(_vk_java_generated ${CMAKE_CURRENT_BINARY_DIR}/java-generated/vorksuite/ocr/Vkocr.java)
  set(VK_JAVA_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/java-classes)
  add_custom_command(
    OUTPUT ${_vk_java_generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/java-generated/vorksuite/ocr
    COMMAND ${Python3_EXECUTABLE} ${_vk_jni_tests}/make_vkocr_java.py ${_vk_java_generated} ${_vk_jni_sources}
    DEPENDS ${_vk_jni_tests}/make_vkocr_java.py ${_vk_jni_sources}
    COMMENT "Writing the Java class of the OCR natives")
  add_custom_command(
    OUTPUT ${VK_JAVA_CLASSES}/classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VK_JAVA_CLASSES}
    COMMAND ${VK_JAVAC} -encoding UTF-8 -d ${VK_JAVA_CLASSES} ${_vk_java_sources} ${_vk_java_generated}
    COMMAND ${CMAKE_COMMAND} -E touch ${VK_JAVA_CLASSES}/classes.stamp
    DEPENDS ${_vk_java_sources} ${_vk_java_generated}
    COMMENT "Compiling the Java test classes")
  add_custom_target(vkocr_java_classes ALL DEPENDS ${VK_JAVA_CLASSES}/classes.stamp)
  add_dependencies(vkocrjnitest vkocr_java_classes vkspell_dictionaries langdata)

  set(_vk_java_env "VK_SPELL_DICTIONARY_DIR=${VK_SPELL_DICTIONARY_DIR}" ${VK_JAVA_SANITIZER_ENV})
  add_test(NAME vkocr_java_tests
           COMMAND ${VK_JAVA} -Xcheck:jni -Djava.library.path=${CMAKE_BINARY_DIR}/lib -cp ${VK_JAVA_CLASSES}
                   vorksuite.ocr.VkocrJniTest ${CMAKE_BINARY_DIR}/langdata)
  set_tests_properties(vkocr_java_tests PROPERTIES ENVIRONMENT "${_vk_java_env}" TIMEOUT 600)
  add_test(NAME vkocr_java_natives
           COMMAND ${Python3_EXECUTABLE} ${_vk_jni_tests}/check_natives.py $<TARGET_FILE:vkocr> ${_vk_java_generated})
endif()
