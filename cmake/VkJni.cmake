# The JDK for the Java binding: jni.h, javac and java. Debian's
# openjdk-17-jdk-headless puts them under /usr/lib/jvm/java-17-openjdk-amd64. Without
# them the binding and its test are left out and the rest builds as before.
set(VK_JDK_HINTS /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/default-java $ENV{JAVA_HOME})
find_path(VK_JNI_INCLUDE_DIR jni.h HINTS ${VK_JDK_HINTS} PATH_SUFFIXES include NO_DEFAULT_PATH)
find_path(VK_JNI_MD_INCLUDE_DIR jni_md.h HINTS ${VK_JDK_HINTS} PATH_SUFFIXES include/linux NO_DEFAULT_PATH)
find_program(VK_JAVAC javac HINTS ${VK_JDK_HINTS} PATH_SUFFIXES bin NO_DEFAULT_PATH)
find_program(VK_JAVA java HINTS ${VK_JDK_HINTS} PATH_SUFFIXES bin NO_DEFAULT_PATH)
find_program(VK_JAR jar HINTS ${VK_JDK_HINTS} PATH_SUFFIXES bin NO_DEFAULT_PATH)
option(VK_WITH_JAVA "Build the Java binding of libvkocr when a JDK is here" ON)
if(VK_WITH_JAVA AND VK_JNI_INCLUDE_DIR AND VK_JNI_MD_INCLUDE_DIR AND VK_JAVAC AND VK_JAVA AND VK_JAR)
  set(VK_JNI_FOUND TRUE)
  set(VK_JNI_INCLUDE_DIRS ${VK_JNI_INCLUDE_DIR} ${VK_JNI_MD_INCLUDE_DIR})
else()
  set(VK_JNI_FOUND FALSE)
  get_property(_vk_jni_told GLOBAL PROPERTY VK_JNI_TOLD)
  if(NOT _vk_jni_told)
    message(STATUS "Java binding of libvkocr and its test skipped (no JDK with jni.h, javac, java and jar, or VK_WITH_JAVA off)")
    set_property(GLOBAL PROPERTY VK_JNI_TOLD TRUE)
  endif()
endif()

# What a JVM running on sanitized libraries needs: the sanitizer runtime
# loaded first, SIGSEGV left to the JVM's own use, and no leak count of its
# allocations, which are not ours.
set(VK_JAVA_SANITIZER_ENV)
if(VK_JNI_FOUND AND VK_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE _vk_asan
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VK_JAVA_SANITIZER_ENV "LD_PRELOAD=${_vk_asan}"
      "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:detect_stack_use_after_return=0")
endif()
