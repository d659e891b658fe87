# Shared helpers for the project's libraries, DLLs and tests.
#
#   td_core_library(name SOURCES ... [LIBS ...] [INCLUDES ...])
#       platform-free static library, built in both configurations.
#   td_dll(name SOURCES ... [DEF file] [RC files...] [LIBS ...] [INCLUDES ...])
#       Windows DLL named exactly `name`.dll (no lib prefix), exports from a .def file.
#       Only in the win64 configuration.
#   td_win_library(name SOURCES ... [LIBS ...] [INCLUDES ...])
#       static library that calls the platform, win64 only.
#   td_program(name SOURCES ... [RC ...] [LIBS ...] [WIN32])
#   td_test(name SOURCES ... [LIBS ...] [INCLUDES ...] [TIMEOUT s] [SHARDS n])
#       GoogleTest program registered with CTest; under Wine in win64, natively in host.
#       SHARDS n: run as n CTest entries, each a share of the test suites.
#   td_test_properties(name PROPERTIES ...)
#       test properties for every CTest entry of a test program.
#   td_code_pch(name)
#       win64: the platform's headers precompiled for the target's platform sources
#       (DLLs, win64 libraries and programs get it themselves).
#
# Every binary lands in ${TD_BIN_DIR} so that programs find their DLLs beside them.
include_guard(GLOBAL)

function(_td_parse prefix)
  cmake_parse_arguments(PARSE_ARGV 1 A "WIN32" "DEF;TIMEOUT;SHARDS" "SOURCES;LIBS;INCLUDES;RC;PUBLIC_INCLUDES;DEFINES" )
  foreach(v SOURCES LIBS INCLUDES RC DEF TIMEOUT SHARDS WIN32 PUBLIC_INCLUDES DEFINES)
    set(${prefix}_${v} "${A_${v}}" PARENT_SCOPE)
  endforeach()
endfunction()

function(_td_common target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TD_BIN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${TD_BIN_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${TD_LIB_DIR})
  target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()

function(td_core_library name)
  _td_parse(L ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  _td_common(${name} ${L_DEFINES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${L_PUBLIC_INCLUDES} PRIVATE ${L_INCLUDES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  _td_share_fuzz_objects(${name} ${L_SOURCES})
endfunction()

# With clang as the host compiler the libraries carry the fuzzer's coverage, and a fuzz
# target links the object a library made of a source instead of compiling it again
# (the host build would otherwise compile most of the engine twice). Each source's
# object is noted once, under its absolute path.
set(TD_FUZZ_SHARES_OBJECTS OFF)
if(TD_HOST AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TD_FUZZ_SHARES_OBJECTS ON)
endif()
function(_td_share_fuzz_objects target)
  if(NOT TD_FUZZ_SHARES_OBJECTS)
    return()
  endif()
  foreach(src ${ARGN})
    if(NOT src MATCHES "\\.(cpp|cc|cxx|c)$")
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(MD5 key ${abs})
    get_property(known GLOBAL PROPERTY TD_SHARED_OBJECT_${key} SET)
    if(known)
      continue()
    endif()
    # The object's place as the generators name it: the source's path from the
    # target's folder, each ".." written "__".
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${abs})
    string(REPLACE "../" "__/" rel ${rel})
    set_property(GLOBAL PROPERTY TD_SHARED_OBJECT_${key}
                 "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/${rel}${CMAKE_CXX_OUTPUT_EXTENSION}")
  endforeach()
endfunction()

function(td_win_library name)
  if(NOT TD_WIN64)
    return()
  endif()
  td_core_library(${name} ${ARGN})
  td_code_pch(${name})
endfunction()

# windres reports no included files, so a resource script is also rebuilt when a
# script, header, bitmap, cursor or icon beside it changes (the scripts it includes).
function(_td_rc_depends)
  foreach(rc IN LISTS ARGN)
    get_filename_component(rc_abs "${rc}" ABSOLUTE)
    get_filename_component(rc_dir "${rc_abs}" DIRECTORY)
    file(GLOB_RECURSE beside CONFIGURE_DEPENDS ${rc_dir}/*.rc ${rc_dir}/*.h ${rc_dir}/*.bmp
         ${rc_dir}/*.cur ${rc_dir}/*.ico)
    list(REMOVE_ITEM beside "${rc_abs}")
    if(beside)
      set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS ${beside})
    endif()
  endforeach()
endfunction()

function(td_dll name)
  if(NOT TD_WIN64)
    return()
  endif()
  _td_parse(L ${ARGN})
  add_library(${name} SHARED ${L_SOURCES} ${L_RC})
  _td_rc_depends(${L_RC})
  _td_common(${name} ${L_DEFINES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} IMPORT_PREFIX "" IMPORT_SUFFIX ".dll.a")
  if(L_DEF)
    get_filename_component(def "${L_DEF}" ABSOLUTE)
    target_sources(${name} PRIVATE ${def})
  endif()
  target_include_directories(${name} PUBLIC ${L_PUBLIC_INCLUDES} PRIVATE ${L_INCLUDES})
  target_link_libraries(${name} PRIVATE ${L_LIBS})
  add_dependencies(${name} td_runtime)
  td_code_pch(${name})
endfunction()

function(td_program name)
  _td_parse(L ${ARGN})
  if(L_WIN32 AND TD_WIN64)
    add_executable(${name} WIN32 ${L_SOURCES} ${L_RC})
  else()
    add_executable(${name} ${L_SOURCES} ${L_RC})
  endif()
  _td_rc_depends(${L_RC})
  _td_common(${name} ${L_DEFINES})
  target_include_directories(${name} PRIVATE ${L_INCLUDES})
  target_link_libraries(${name} PRIVATE ${L_LIBS})
  if(TD_WIN64)
    add_dependencies(${name} td_runtime)
    if(NOT _td_in_test)
      td_code_pch(${name})
    endif()
  endif()
endfunction()

function(td_test name)
  _td_parse(L ${ARGN})
  set(_td_in_test ON)
  td_program(${name} SOURCES ${L_SOURCES} RC ${L_RC} LIBS ${L_LIBS} td_testsupport GTest::gtest_main GTest::gmock
             INCLUDES ${L_INCLUDES} DEFINES ${L_DEFINES})
  # Test code is compiled for a short build, not fast code (common headers
  # precompiled, no optimisation). The library sources a test program compiles in
  # keep the configuration's optimisation and see no test header; they are sorted
  # out once the folder has added all its sources.
  target_compile_options(${name} PRIVATE ${TD_TEST_COMPILE_OPTIONS})
  if(TD_TEST_PCH)
    _td_test_pch()
    target_precompile_headers(${name} REUSE_FROM td_test_pch)
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _td_test_code_sources ${name})")
  if(NOT L_TIMEOUT)
    set(L_TIMEOUT 300)
  endif()
  set(env "TD_SOURCE_DIR=${PROJECT_SOURCE_DIR};TD_BIN_DIR=${TD_BIN_DIR}")
  if(NOT L_SHARDS OR L_SHARDS LESS 2)
    # One CTest entry per test program: a Wine process costs far more than a test case.
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${L_TIMEOUT} ENVIRONMENT "${env}")
    set_property(GLOBAL PROPERTY TD_TEST_ENTRIES_${name} ${name})
    return()
  endif()
  # A long program runs as several CTest entries side by side, each a share of its
  # test suites (a suite stays whole, so its shared set-up runs once per entry).
  _td_test_suites(suites counts ${L_SOURCES})
  _td_share_suites(filters ${L_SHARDS} "${suites}" "${counts}")
  set(entries)
  set(i 0)
  foreach(filter IN LISTS filters)
    math(EXPR i "${i} + 1")
    set(entry ${name}_${i}of${L_SHARDS})
    string(REPLACE "," ":" filter "${filter}")
    add_test(NAME ${entry} COMMAND ${name} --gtest_color=no "--gtest_filter=${filter}")
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${L_TIMEOUT} ENVIRONMENT "${env}")
    list(APPEND entries ${entry})
  endforeach()
  set_property(GLOBAL PROPERTY TD_TEST_ENTRIES_${name} ${entries})
endfunction()

# One precompiled header for all test programs: made once, with the flags every test
# source is compiled with (a program whose flags differ still compiles, reading the
# headers themselves; -Winvalid-pch says so).
function(_td_test_pch)
  if(TARGET td_test_pch)
    return()
  endif()
  add_library(td_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tools/testsupport/td_test_pch.cpp)
  target_link_libraries(td_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(td_test_pch PRIVATE ${TD_TEST_COMPILE_OPTIONS})
  target_precompile_headers(td_test_pch PRIVATE ${TD_TEST_PCH})
endfunction()

# win64 code that calls the platform: its headers (most of every such source's
# compile) precompiled once for all of it, with the flags the code is compiled with.
function(td_code_pch name)
  if(NOT TD_WIN64)
    return()
  endif()
  if(NOT TARGET td_code_pch)
    add_library(td_code_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/td_code_pch.cpp)
    target_precompile_headers(td_code_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/td_code_pch.h)
  endif()
  target_precompile_headers(${name} REUSE_FROM td_code_pch)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _td_code_pch_sources ${name})")
endfunction()

# Platform-free sources of a target with the platform's headers precompiled go
# without them: the platform's macros and names (OpenFile, ERROR, near) would reach
# them. Sorted out once the folder has added its sources.
function(_td_code_pch_sources name)
  get_target_property(sources ${name} SOURCES)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE)
    if(abs MATCHES "/win32/")
      continue()
    endif()
    file(STRINGS "${abs}" platform LIMIT_COUNT 1 REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](windows|commctrl|ole2|afx[a-z]*|classlib/[a-z_]*)\\.h[>\"]")
    if(NOT platform)
      set_property(SOURCE "${src}" PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The sources of a test program that are not test code: optimised, no test header.
function(_td_test_code_sources name)
  get_target_property(sources ${name} SOURCES)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(c|cpp|cc|cxx)$")
      continue()   # objects compiled elsewhere, resources
    endif()
    get_filename_component(abs "${src}" ABSOLUTE)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    if(NOT rel MATCHES "(^|/)tests/")
      set_property(SOURCE "${src}" PROPERTY COMPILE_OPTIONS ${TD_CODE_COMPILE_OPTIONS})
      set_property(SOURCE "${src}" PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The test suites the sources define, with the number of tests in each.
function(_td_test_suites suites_var counts_var)
  set(suites)
  set(counts)
  foreach(src IN LISTS ARGN)
    get_filename_component(src "${src}" ABSOLUTE)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    file(STRINGS "${src}" lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*,")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z_][A-Za-z_0-9]*).*$" "\\1" suite "${line}")
      list(FIND suites ${suite} at)
      if(at LESS 0)
        list(APPEND suites ${suite})
        list(APPEND counts 1)
      else()
        list(GET counts ${at} c)
        math(EXPR c "${c} + 1")
        list(REMOVE_AT counts ${at})
        list(INSERT counts ${at} ${c})
      endif()
    endforeach()
  endforeach()
  set(${suites_var} ${suites} PARENT_SCOPE)
  set(${counts_var} ${counts} PARENT_SCOPE)
endfunction()

# Deals the suites into <n> shares of about equal test counts, the largest suites
# first. Every share but the last names its suites; the last runs everything the
# others do not name, so a suite the scan missed still runs. Filters use ',' between
# patterns (the caller turns them into gtest's ':').
function(_td_share_suites out n suites counts)
  set(order)
  set(left ${suites})
  set(left_counts ${counts})
  while(left)
    set(best -1)
    set(best_at 0)
    set(at 0)
    foreach(c IN LISTS left_counts)
      if(c GREATER best)
        set(best ${c})
        set(best_at ${at})
      endif()
      math(EXPR at "${at} + 1")
    endforeach()
    list(GET left ${best_at} s)
    list(APPEND order "${s}=${best}")
    list(REMOVE_AT left ${best_at})
    list(REMOVE_AT left_counts ${best_at})
  endwhile()
  math(EXPR last "${n} - 1")
  foreach(k RANGE ${last})
    set(share_${k} "")
    set(load_${k} 0)
  endforeach()
  foreach(item IN LISTS order)
    string(REGEX REPLACE "=.*$" "" s "${item}")
    string(REGEX REPLACE "^.*=" "" c "${item}")
    set(min_k 0)
    foreach(k RANGE ${last})
      if(load_${k} LESS load_${min_k})
        set(min_k ${k})
      endif()
    endforeach()
    # Plain, typed (Suite/0.Test) and instantiated (Prefix/Suite.Test/0) names.
    string(APPEND share_${min_k} ",${s}.*,${s}/*,*/${s}.*")
    math(EXPR load_${min_k} "${load_${min_k}} + ${c}")
  endforeach()
  set(filters)
  set(named "")
  math(EXPR before_last "${n} - 2")
  foreach(k RANGE ${before_last})
    string(SUBSTRING "${share_${k}}" 1 -1 f)
    if(f STREQUAL "")
      set(f "-*")   # nothing: a share with no suite runs no test
    endif()
    list(APPEND filters "${f}")
    string(APPEND named "${share_${k}}")
  endforeach()
  string(SUBSTRING "${named}" 1 -1 named)
  list(APPEND filters "*-${named}")
  set(${out} ${filters} PARENT_SCOPE)
endfunction()

# td_test_properties(<test program> PROPERTIES ...): set_tests_properties for every
# CTest entry the program runs as.
function(td_test_properties name)
  get_property(entries GLOBAL PROPERTY TD_TEST_ENTRIES_${name})
  if(NOT entries)
    message(FATAL_ERROR "td_test_properties: ${name} is not a test program")
  endif()
  if(NOT ARGV1 STREQUAL "PROPERTIES")
    message(FATAL_ERROR "td_test_properties: PROPERTIES expected after ${name}")
  endif()
  # Each value is taken whole (a list such as two resource locks stays one value).
  set(i 2)
  while(i LESS ARGC)
    math(EXPR v "${i} + 1")
    set_property(TEST ${entries} PROPERTY ${ARGV${i}} "${ARGV${v}}")
    math(EXPR i "${i} + 2")
  endwhile()
endfunction()

# Header-only helpers for tests (temporary folders, DLLs by ordinal).
if(NOT TARGET td_testsupport)
  add_library(td_testsupport INTERFACE)
  target_include_directories(td_testsupport INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../tools/testsupport)
endif()

# td_fragment_def(<out-var> LIBRARY <name> DIRS <dir>...)
# Builds one .def file from every `*.def.in` fragment under the given folders, so that
# each area of a library lists its own exports. A fragment holds export lines only.
function(td_fragment_def out)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "LIBRARY" "DIRS")
  set(frags)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE f CONFIGURE_DEPENDS ${d}/*.def.in)
    list(APPEND frags ${f})
  endforeach()
  list(SORT frags)
  set(text "LIBRARY ${A_LIBRARY}\nEXPORTS\n")
  foreach(f ${frags})
    file(READ ${f} body)
    string(APPEND text "; ${f}\n${body}\n")
  endforeach()
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${A_LIBRARY}.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${frags})
  set(${out} ${def} PARENT_SCOPE)
endfunction()

# td_existing_targets(<out-var> name...): the names that are targets in this build.
function(td_existing_targets out)
  set(r)
  foreach(t ${ARGN})
    if(TARGET ${t})
      list(APPEND r ${t})
    endif()
  endforeach()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# td_outside_layer(<name> [HOST_TOO] [LIBS ...])
# An outside library as a layer of our own, laid out as:
#   include/      public headers (one per area is fine)
#   src/*.cpp     platform-free code, built in both configurations
#   src/win32/*.cpp   Windows code, win64 only
#   src/*.def.in  export fragments (names and ordinals)
#   tests/*.cpp   its tests (tests/win32/*.cpp: win64 only)
# In win64 it is <name>.dll; in host (HOST_TOO) a static library <name> of the platform-free code.
function(td_outside_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 A "HOST_TOO" "" "LIBS")
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB core CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  file(GLOB win CONFIGURE_DEPENDS ${dir}/src/win32/*.cpp)
  file(GLOB rc CONFIGURE_DEPENDS ${dir}/src/*.rc)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  file(GLOB wintests CONFIGURE_DEPENDS ${dir}/tests/win32/*.cpp)
  td_existing_targets(libs ${A_LIBS})
  if(NOT core AND NOT win)
    return()
  endif()
  if(TD_WIN64)
    td_fragment_def(def LIBRARY ${name} DIRS ${dir}/src)
    td_dll(${name} SOURCES ${core} ${win} RC ${rc} DEF ${def} LIBS ${libs}
           PUBLIC_INCLUDES ${dir}/include INCLUDES ${dir}/src)
    set(tests ${tests} ${wintests})
  elseif(A_HOST_TOO AND core)
    td_core_library(${name} SOURCES ${core} LIBS ${libs} PUBLIC_INCLUDES ${dir}/include INCLUDES ${dir}/src)
  else()
    return()
  endif()
  if(tests)
    td_test(${name}_tests SOURCES ${tests} LIBS ${name} ${libs} INCLUDES ${dir}/src)
  endif()
endfunction()

# td_fuzz_target(<name> SOURCES ... [INCLUDES ...] [DEPENDS ...] [SEEDS dir] [WHAT text]
#                [OPTIONS fuzzer options...] [TIMEOUT s] [SECONDS s])
# A libFuzzer program built with clang in the host configuration (nothing elsewhere or
# without clang), run for SECONDS (default 10) as a test. Each source is compiled on
# its own (in parallel, rebuilt when a header it includes changes), then linked with
# any library given among the sources.
# Undefined behaviour halts it as it halts the rest of the host build, so a report
# fails the test. OPTIONS are libFuzzer's (readers of outside files pass
# -malloc_limit_mb=256: no input may make them take more at once). New inputs go to
# a corpus folder in the build tree; the seeds are only read.
function(td_fuzz_target name)
  find_program(TD_CLANGXX clang++)
  if(NOT TD_HOST OR NOT TD_CLANGXX)
    return()
  endif()
  if(TD_FUZZ_SHARES_OBJECTS)
    # Made once every library has noted its objects: at the end of the top folder.
    set(args)
    foreach(a ${CMAKE_CURRENT_BINARY_DIR} ${name} ${ARGN})
      string(APPEND args " [==[${a}]==]")
    endforeach()
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [==[${PROJECT_SOURCE_DIR}]==] CALL _td_fuzz_target ${args})")
  else()
    _td_fuzz_target(${CMAKE_CURRENT_BINARY_DIR} ${name} ${ARGN})
  endif()
endfunction()

function(_td_fuzz_target bindir name)
  cmake_parse_arguments(PARSE_ARGV 2 A "" "SEEDS;WHAT;TIMEOUT;SECONDS" "SOURCES;INCLUDES;DEPENDS;OPTIONS")
  set(bin ${TD_BIN_DIR}/${name})
  set(includes)
  foreach(i ${A_INCLUDES})
    list(APPEND includes -I${i})
  endforeach()
  set(sanitize -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  if(TD_FUZZ_SHARES_OBJECTS)
    list(APPEND sanitize -fno-sanitize=function)
  endif()
  # Reports name files and lines either way; full debug information when asked.
  set(debug -gline-tables-only)
  if(TD_DEBUG_INFO)
    set(debug -g)
  endif()
  # Objects are shared by the folder's fuzz targets that compile a source with the
  # same include folders (the page readers' targets compile the same engine).
  string(MD5 include_key "${includes}")
  string(SUBSTRING "${include_key}" 0 12 include_key)
  set(objdir ${bindir}/fuzz-objects/${include_key})
  get_property(made GLOBAL PROPERTY TD_FUZZ_OBJECTS)
  set(objects)
  list(REMOVE_DUPLICATES A_SOURCES)
  foreach(src ${A_SOURCES})
    if(NOT src MATCHES "\\.(cpp|cc|cxx|c)$")
      list(APPEND objects ${src})  # a library or object given as it is: linked
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE)
    string(MD5 key ${abs})
    get_property(shared GLOBAL PROPERTY TD_SHARED_OBJECT_${key})
    if(shared)
      list(APPEND objects ${shared})  # a library's own object of the source
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel MATCHES "^\\.\\.")
      string(MD5 rel ${src})
    endif()
    set(obj ${objdir}/${rel}.o)
    list(APPEND objects ${obj})
    if(obj IN_LIST made)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY TD_FUZZ_OBJECTS ${obj})
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${TD_CLANGXX} -std=c++20 -O1 ${debug} ${sanitize} ${includes}
              -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src} ${A_DEPENDS}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for the fuzz targets")
  endforeach()
  add_custom_command(OUTPUT ${bin}
    COMMAND ${TD_CLANGXX} ${sanitize} ${objects} -o ${bin}
    DEPENDS ${objects}
    COMMENT "Linking the fuzz target of ${A_WHAT} with clang")
  add_custom_target(${name} ALL DEPENDS ${bin})
  if(NOT A_OPTIONS)
    set(A_OPTIONS -rss_limit_mb=1024 -timeout=5)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 10)
  endif()
  list(JOIN A_OPTIONS " " options)
  set(corpus ${bindir}/${name}-corpus)
  set(seeds "")
  if(A_SEEDS)
    set(seeds " '${A_SEEDS}'")
  endif()
  add_test(NAME ${name}
           COMMAND sh -c "mkdir -p '${corpus}' && exec '${bin}' -max_total_time=${A_SECONDS} ${options} '${corpus}'${seeds}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()
