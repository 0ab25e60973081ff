# Whole intermediate documents (save, inspect, append, convert), the JSON
# export and the small utilities shared by the writers.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriterLdFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriterConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonExporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wide2Utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TempFileRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BufferedOutputFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipIo.cpp)
list(APPEND VKDOCWRT_LIBS vksvg)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkcommon)
# RapidJSON's buffers compute an offset from a null stack before their first
# allocation, which clang's pointer-overflow check reports.
if(VK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/JsonExporter.cpp PROPERTIES COMPILE_OPTIONS
    -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/Document/DocCore/rapidjson-ubsan-ignore.txt)
endif()
