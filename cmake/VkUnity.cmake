# Unity builds: each target's sources compile in batches of eight, one
# translation unit per batch. Headers are parsed once per batch rather than
# once per file, which roughly halves a cold build. A file whose local names
# collide with a neighbour's stays out of its batch (cmake/UnityAlone.cmake).
option(VK_UNITY "Compile each target's sources in batches" ON)
if(VK_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# vk_unity_alone(<target> <files relative to the checkout>...)
function(vk_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(files)
  foreach(f IN LISTS ARGN)
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set_source_files_properties(${files} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Static archives that plug-ins link piecemeal keep one object per source:
# a batch's object would drag in its neighbours' references to libraries the
# plug-in does not link.
function(vk_unity_off)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()
