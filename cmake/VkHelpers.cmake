# Helpers that every folder uses to declare its deliverable, tests, fuzz
# targets and benchmarks.

set(VK_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/Platform/include)

# Every test entry's time limit unless it sets a longer or shorter one: plain
# ctest allows 10^7 s, so a hang would never end the run.
set(VK_TEST_TIMEOUT 900)

# Where the tests keep LibreOffice's conversions of their fixtures: one
# folder for every tree of a checkout, so the second tree converts nothing.
set(VK_SOFFICE_CACHE ${CMAKE_SOURCE_DIR}/build/soffice-cache CACHE PATH
    "Folder of the tests' kept LibreOffice conversions (empty: none kept)")

# Flags of the test code itself (not of the libraries under test).
# Optimising it would take most of the build's time (three times as long as
# -O0 under the sanitizers, four times at -O3) for nothing the tests prove.
# Outside the thread sanitizer it leaves out the tree's flags and sanitizers
# too: every library the tests call keeps them, the sanitizers' run-time
# still checks each allocation and leak, and the test files compile with one
# command in both CI trees, so ccache builds them once. (ThreadSanitizer
# needs every atomic of the test code instrumented.)
if(VK_TSAN OR VK_FUZZ)
  set(VK_TEST_CODE_OPTIONS -O0)
  set(VK_TEST_CODE_REPLACES OFF)
else()
  set(VK_TEST_CODE_OPTIONS ${VK_WARNING_OPTIONS} -O0 -g1)
  set(VK_TEST_CODE_REPLACES ON)
endif()

# vk_test_code_options(<target>) : gives a test-code target its flags.
function(vk_test_code_options target)
  if(VK_TEST_CODE_REPLACES)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${VK_TEST_CODE_OPTIONS})
  else()
    target_compile_options(${target} PRIVATE ${VK_TEST_CODE_OPTIONS})
  endif()
endfunction()

# vk_add_library(<name> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [INCLUDES ...] [NO_KERNEL])
# Builds lib<name>.so with hidden visibility (exports are marked VK_EXPORT),
# plus <name>_internal, a static archive of the same objects for tests that
# reach inside. Nothing is compiled twice.
function(vk_add_library name)
  cmake_parse_arguments(A "NO_KERNEL" "" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDES" ${ARGN})
  add_library(${name}_obj OBJECT ${A_SOURCES})
  set_target_properties(${name}_obj PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_obj
    PUBLIC ${VK_INCLUDE_DIRS}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  set(libs ${A_LIBS})
  if(NOT A_NO_KERNEL)
    list(APPEND libs vkkrn)
  endif()
  target_link_libraries(${name}_obj PUBLIC ${libs} PRIVATE ${A_PRIVATE_LIBS})
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_obj>)
  set_property(GLOBAL APPEND PROPERTY VK_PRODUCT_TARGETS ${name})
  target_include_directories(${name} PUBLIC ${VK_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC ${libs} PRIVATE ${A_PRIVATE_LIBS})
  if(NOT VK_FUZZ)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_obj>)
  target_include_directories(${name}_internal PUBLIC ${VK_INCLUDE_DIRS} ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  target_link_libraries(${name}_internal PUBLIC ${libs} ${A_PRIVATE_LIBS})
endfunction()

# vk_add_test(<name> SOURCES ... [LIBS ...] [ENV ...] [EXECUTABLE exe] [PER_FILE])
# The sources become object library <name> (so target_* calls on it keep
# working) and join one GoogleTest executable per folder: linking is most of
# a test's build cost. Folders whose tests link different static archives
# (a library's _internal copy beside its shared one) get one executable per
# set, as one process must not hold two copies of a library. CTest runs
# entry <name> (or, with PER_FILE, one entry <name>.<file stem> per test
# file) over the cases its files define, from the build tree so it finds
# every library in lib/.
function(vk_add_test name)
  cmake_parse_arguments(A "PER_FILE" "EXECUTABLE" "SOURCES;LIBS;ENV" ${ARGN})
  set(exe ${A_EXECUTABLE})
  if(NOT exe)
    vk_test_executable_name(exe "${A_LIBS}")
  endif()
  if(NOT TARGET ${exe})
    add_executable(${exe} $<TARGET_OBJECTS:vk_test_main>)
    target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  endif()
  # A support file that several entries list is compiled once per executable.
  get_property(linked TARGET ${exe} PROPERTY VK_TEST_SOURCES)
  set(own)
  set(files)
  foreach(src IN LISTS A_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
    if(NOT abs IN_LIST linked)
      list(APPEND own ${abs})
      set_property(TARGET ${exe} APPEND PROPERTY VK_TEST_SOURCES ${abs})
    endif()
    list(APPEND files ${abs})
  endforeach()
  add_library(${name} OBJECT ${own})
  # Test code compiles in batches twice the size of the libraries': a test
  # batch spends most of its time on headers and framework templates that
  # all its files share (16 engine test files in 23 s against two batches of
  # 8 in 28 s under the sanitizers).
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${name} PRIVATE ${VK_INCLUDE_DIRS} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_link_libraries(${exe} PRIVATE ${name})
  # Entries of its own (other arguments, a held CPU set) find the program here.
  set_target_properties(${name} PROPERTIES VK_TEST_EXECUTABLE ${exe})
  # The libraries under test keep their tree's flags.
  vk_test_code_options(${name})
  # Every test target reads GoogleTest from the one precompiled header.
  if(own)
    target_precompile_headers(${name} REUSE_FROM vk_test_main)
  endif()
  set(env "VK_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};VK_LIB_DIR=${CMAKE_BINARY_DIR}/lib;VK_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${A_ENV}")
  if(A_PER_FILE)
    foreach(abs IN LISTS files)
      # Support files define no case and get no entry of their own.
      file(STRINGS ${abs} cases REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(" LIMIT_COUNT 1)
      if(cases)
        cmake_path(GET abs STEM stem)
        vk_register_test(${name}.${stem} ${exe} "${abs}" "${env}")
      endif()
    endforeach()
  else()
    # Sources that target_sources() adds later count too.
    vk_register_test(${name} ${exe} "$<JOIN:$<TARGET_PROPERTY:${name},SOURCES>,$<COMMA>>" "${env}")
  endif()
endfunction()

# vk_add_shared_mains() : the mains that every test executable and every
# seed-replaying fuzz target link, each compiled once per tree rather than
# once per executable, and the precompiled GoogleTest header every test
# target reuses (its flags are the test targets': -O0).
function(vk_add_shared_mains)
  # cmake/testsupport: helpers every test folder shares (the fixture cache),
  # on the path of whatever links GoogleTest, test support libraries too.
  set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/cmake/testsupport)
  add_library(vk_test_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/TestMain.cpp)
  set_target_properties(vk_test_main PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(vk_test_main PUBLIC GTest::gtest GTest::gmock Threads::Threads)
  vk_test_code_options(vk_test_main)
  target_precompile_headers(vk_test_main PRIVATE <gtest/gtest.h> <string> <vector>)
  if(NOT VK_FUZZ)
    add_library(vk_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    set_target_properties(vk_fuzz_replay_main PROPERTIES UNITY_BUILD OFF)
    vk_test_code_options(vk_fuzz_replay_main)
  endif()
endfunction()

function(vk_register_test test exe files env)
  add_test(NAME ${test} COMMAND ${exe} --vk_sources=${files})
  # Entries that need another limit set their own TIMEOUT after this.
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "${env}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  vk_test_scratch_env(${test})
endfunction()

# The environment every entry runs in, for entries added with add_test too
# (another CPU set or filter over a test program): without it such an entry
# takes the shared /tmp as its temporary folder.
function(vk_test_scratch_env test)
  # A temporary folder per entry: tests that check they leave nothing behind
  # count files there while other entries run beside them.
  # Made fixtures stay shared through the one root the fixture cache reads first.
  set(tmp ${CMAKE_BINARY_DIR}/tmp/${test})
  file(MAKE_DIRECTORY ${tmp})
  set(shared "$ENV{TMPDIR}")
  if(NOT shared)
    set(shared /tmp)
  endif()
  # LibreOffice conversions through scripts/testbin/soffice, kept for reuse.
  # Tests keep no EPUB page counts in the user's cache folder (the test of
  # that cache names a folder of its own).
  # TEMP and TMP too: MuPDF keeps its layout caches there, else in /var/tmp.
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
    "PATH=path_list_prepend:${CMAKE_SOURCE_DIR}/scripts/testbin" "VK_SOFFICE_CACHE=set:${VK_SOFFICE_CACHE}"
    "TMPDIR=set:${tmp}" "TEMP=set:${tmp}" "TMP=set:${tmp}" "TEST_TMPDIR=set:${shared}" "VK_EPUB_PAGE_CACHE=set:off")
  # The common time limit, for entries added with add_test that set none.
  get_test_property(${test} TIMEOUT limit)
  if(NOT limit)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT})
  endif()
  if(VK_TSAN)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=string_append: suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp")
  endif()
endfunction()

# <folder>_tests after the folder (tests/ dropped), plus the static archives
# the tests link, if any.
function(vk_test_executable_name out libs)
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE folder)
  string(REGEX REPLACE "/tests$" "" folder "${folder}")
  string(REPLACE "/" "_" exe "${folder}")
  set(archives)
  foreach(lib IN LISTS libs)
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported AND type MATCHES "STATIC_LIBRARY|OBJECT_LIBRARY")
        list(APPEND archives ${lib})
      endif()
    elseif(lib MATCHES "_internal$")
      list(APPEND archives ${lib})
    endif()
  endforeach()
  list(SORT archives)
  list(REMOVE_DUPLICATES archives)
  foreach(lib IN LISTS archives)
    string(APPEND exe "_${lib}")
  endforeach()
  set(${out} ${exe}_tests PARENT_SCOPE)
endfunction()

# vk_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS dir])
# With VK_FUZZ: a libFuzzer binary. Otherwise: linked with the replay driver
# and registered as a test that replays every seed file.
function(vk_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT A_SEEDS)
    set(A_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  endif()
  # The seed folders, one a line, for scripts/fuzz.sh: a target may take
  # another folder's seeds, or several folders'.
  list(JOIN A_SEEDS "\n" _vk_seed_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${name} "${_vk_seed_lines}\n")
  if(VK_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:vk_fuzz_replay_main>)
    add_test(NAME ${name} COMMAND ${name} ${A_SEEDS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VK_EPUB_PAGE_CACHE=off" TIMEOUT ${VK_TEST_TIMEOUT})
    # The replaying harness is test code: the libraries it feeds keep their
    # tree's flags and sanitizers, and it compiles once for both trees.
    vk_test_code_options(${name})
  endif()
  target_include_directories(${name} PRIVATE ${VK_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY VK_FUZZERS ${name})
endfunction()

# vk_add_bench(<name> SOURCES ... [LIBS ...]) — built only with VK_BENCH.
function(vk_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${VK_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/cmake/testsupport)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VK_BENCHES ${name})
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Includes every <dir>/<prefix>*.cmake in name order. Folders worked on by
# several people at once keep one fragment per area, so no two edit one list.
macro(vk_include_fragments dir prefix)
  file(GLOB _vk_fragments CONFIGURE_DEPENDS ${dir}/${prefix}*.cmake)
  list(SORT _vk_fragments)
  foreach(_vk_fragment IN LISTS _vk_fragments)
    include(${_vk_fragment})
  endforeach()
endmacro()

# Lets a test, bench or fuzz target start OCR engines on the built language
# data (OCR/Ocr/tests/OcrTestLangData.h).
function(vk_use_ocr_langdata name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/OCR/Ocr/tests)
  get_target_property(test_exe ${name} VK_TEST_EXECUTABLE)
  if(test_exe)
    # Found from the program's folder, so the test code names no tree.
    target_compile_definitions(${name} PRIVATE VK_OCR_LANGDATA_DIR=OcrTestLangDataBesideProgram\(\))
  else()
    target_compile_definitions(${name} PRIVATE VK_OCR_LANGDATA_DIR="${CMAKE_BINARY_DIR}/langdata")
  endif()
  add_dependencies(${name} langdata)
endfunction()
