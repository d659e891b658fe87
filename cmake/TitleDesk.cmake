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
#   td_test(name SOURCES ... [LIBS ...] [INCLUDES ...] [TIMEOUT s])
#       GoogleTest program registered with CTest; under Wine in win64, natively in host.
#
# Every binary lands in ${TD_BIN_DIR} so that programs find their DLLs beside them.
include_guard(GLOBAL)

function(_td_parse prefix)
  cmake_parse_arguments(PARSE_ARGV 1 A "WIN32" "DEF;TIMEOUT" "SOURCES;LIBS;INCLUDES;RC;PUBLIC_INCLUDES;DEFINES" )
  foreach(v SOURCES LIBS INCLUDES RC DEF TIMEOUT WIN32 PUBLIC_INCLUDES DEFINES)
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
endfunction()

function(td_win_library name)
  if(NOT TD_WIN64)
    return()
  endif()
  td_core_library(${name} ${ARGN})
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
  endif()
endfunction()

function(td_test name)
  _td_parse(L ${ARGN})
  td_program(${name} SOURCES ${L_SOURCES} RC ${L_RC} LIBS ${L_LIBS} td_testsupport GTest::gtest_main GTest::gmock
             INCLUDES ${L_INCLUDES} DEFINES ${L_DEFINES})
  # One CTest entry per test program: a Wine process costs far more than a test case.
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT L_TIMEOUT)
    set(L_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${L_TIMEOUT}
                       ENVIRONMENT "TD_SOURCE_DIR=${PROJECT_SOURCE_DIR};TD_BIN_DIR=${TD_BIN_DIR}")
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
  cmake_parse_arguments(PARSE_ARGV 1 A "" "SEEDS;WHAT;TIMEOUT;SECONDS" "SOURCES;INCLUDES;DEPENDS;OPTIONS")
  find_program(TD_CLANGXX clang++)
  if(NOT TD_HOST OR NOT TD_CLANGXX)
    return()
  endif()
  set(bin ${TD_BIN_DIR}/${name})
  set(includes)
  foreach(i ${A_INCLUDES})
    list(APPEND includes -I${i})
  endforeach()
  set(sanitize -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir)
  set(objects)
  list(REMOVE_DUPLICATES A_SOURCES)
  foreach(src ${A_SOURCES})
    if(NOT src MATCHES "\\.(cpp|cc|cxx|c)$")
      list(APPEND objects ${src})  # a library or object given as it is: linked
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel MATCHES "^\\.\\.")
      string(MD5 rel ${src})
    endif()
    set(obj ${objdir}/${rel}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${TD_CLANGXX} -std=c++20 -O1 -g ${sanitize} ${includes}
              -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src} ${A_DEPENDS}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for the fuzz target of ${A_WHAT}")
    list(APPEND objects ${obj})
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
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(seeds "")
  if(A_SEEDS)
    set(seeds " '${A_SEEDS}'")
  endif()
  add_test(NAME ${name}
           COMMAND sh -c "mkdir -p '${corpus}' && exec '${bin}' -max_total_time=${A_SECONDS} ${options} '${corpus}'${seeds}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()
