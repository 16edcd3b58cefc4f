# Shared build settings and helpers of the project.

add_library(velmor_warnings INTERFACE)
target_compile_options(velmor_warnings INTERFACE -Wall -Wextra)
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  target_compile_options(velmor_warnings INTERFACE -Werror)
endif()
# Third-party headers are system headers: their warnings are not ours.
foreach(_t Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test nlohmann_json::nlohmann_json)
  get_target_property(_inc ${_t} INTERFACE_INCLUDE_DIRECTORIES)
  if(_inc)
    set_target_properties(${_t} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_inc}")
  endif()
endforeach()

# Build time. A fresh build is mostly parsing the same Qt, QCoro and nlohmann headers again for
# every source, so each target compiles its sources in batches (one translation unit per batch
# of VELMOR_UNITY_BATCH sources); file-local names are therefore unique across a target.
# Batched, a source could see its neighbours' file-local names, and an overload or a
# using-directive of one would then silently change what a later one calls: velmor_unity_check
# fails the build where sources of one unit share such a name. -DVELMOR_UNITY_BUILD=OFF builds
# the sources one by one.
option(VELMOR_UNITY_BUILD "Compile each target's sources in batches" ON)
set(VELMOR_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
set(CMAKE_UNITY_BUILD ${VELMOR_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELMOR_UNITY_BATCH})
if(VELMOR_UNITY_BUILD)
  # GCC keeps this warning quiet for types of the main file: a coroutine frame that holds a type
  # of the source's anonymous namespace. In a unit the source is no longer the main file, so the
  # warning would fire where a build without units says nothing.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# lld links the test programs, each carrying the app's static libraries, in a fraction of the
# time that the default linker takes.
option(VELMOR_LLD "Link with lld where the compiler can use it" ON)
if(VELMOR_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VELMOR_HAVE_LLD)
  if(VELMOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# so a new folder joins the build without editing its parent.
macro(velmor_add_subdirs)
  file(GLOB _velmor_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _velmor_children)
  foreach(_child ${_velmor_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

set(VELMOR_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Factor on every test's time-out (sanitizer builds)")
option(VELMOR_SANITIZE "A sanitizer build: single tests take their options from tests/sanitizers" OFF)
if(VELMOR_SANITIZE)
  include(${PROJECT_SOURCE_DIR}/tests/sanitizers/test_options.cmake)
  add_library(velmor_sanitizer_exit OBJECT
    ${PROJECT_SOURCE_DIR}/tests/sanitizers/keep_libraries_loaded.c
    ${PROJECT_SOURCE_DIR}/tests/sanitizers/keep_thread_data_key.c)
  set_target_properties(velmor_sanitizer_exit PROPERTIES VELMOR_PCH none UNITY_BUILD OFF)
endif()
# A sanitizer build links every program with velmor_sanitizer_exit: what stays in place until the
# leak check at exit (see its sources).
function(velmor_sanitized_program target)
  if(VELMOR_SANITIZE)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:velmor_sanitizer_exit>)
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose
                        -Wl,--export-dynamic-symbol=pthread_key_delete)
  endif()
endfunction()

# velmor_add_test(<name> SOURCES ... [LIBS ...] [DISPLAY offscreen|xvfb|openbox] [TIMEOUT s] [LABELS ...])
# offscreen: QT_QPA_PLATFORM=offscreen; xvfb: a real X server; openbox: X server with a window manager.
function(velmor_add_test name)
  cmake_parse_arguments(T "" "DISPLAY;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_DISPLAY)
    set(T_DISPLAY offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A sanitizer build runs several times slower: it raises every limit by its factor.
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VELMOR_TEST_TIMEOUT_FACTOR}")
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test velmor_warnings ${T_LIBS})
  # Every test runs under the painter guard (tests/support/painter_guard.h): its header comes
  # before each source, so the test's main starts the tests through it.
  if(NOT TARGET velmor_painter_guard)
    add_library(velmor_painter_guard OBJECT ${PROJECT_SOURCE_DIR}/tests/support/painter_guard.cpp)
    target_link_libraries(velmor_painter_guard PRIVATE Qt6::Test velmor_warnings)
    set_target_properties(velmor_painter_guard PROPERTIES UNITY_BUILD OFF)
  endif()
  target_link_libraries(${name} PRIVATE velmor_painter_guard)
  target_compile_options(${name} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:--include=${PROJECT_SOURCE_DIR}/tests/support/painter_guard.h>")
  velmor_sanitized_program(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # The same factor stretches the tests' own waits for I/O (tests/support/io_wait.h).
  target_compile_definitions(${name} PRIVATE VELMOR_TEST_TIMEOUT_FACTOR=${VELMOR_TEST_TIMEOUT_FACTOR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Each test has a temporary folder of its own. The program's picture cache lives there, keyed
  # by address: in a shared one a test whose service got a port another test had used would find
  # that test's pictures and ask the service for none.
  set(T_TMPDIR ${CMAKE_BINARY_DIR}/tests/tmp/${name})
  file(MAKE_DIRECTORY ${T_TMPDIR})
  # In a sanitizer build a crash is ASan's to report, with its stack: QtTest's own handler would
  # attach gdb to the whole process for one, which in a loaded sanitizer run outlasts the test's
  # limit, and the crash ends as a time-out that says nothing.
  set(T_ARGS)
  if(VELMOR_SANITIZE)
    set(T_ARGS -nocrashhandler)
  endif()
  if(T_DISPLAY STREQUAL "offscreen")
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMOR_TEST=1;TMPDIR=${T_TMPDIR}")
  else()
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display ${T_DISPLAY} $<TARGET_FILE:${name}> ${T_ARGS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VELMOR_TEST=1;TMPDIR=${T_TMPDIR}" RUN_SERIAL TRUE)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(VELMOR_SANITIZE AND DEFINED VELMOR_SANITIZER_ENV_${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${VELMOR_SANITIZER_ENV_${name}}")
  endif()
endfunction()

# Precompiled headers: Qt, QCoro and nlohmann are parsed once per build instead of once per
# source. One owner (velmor_pch) compiles cmake/velmor_pch.h; every other C++ target reuses it
# (velmor_precompile_headers, called once everything is declared), so a new target needs nothing
# for it; a target sets the property VELMOR_PCH to "none" to go without.
# GCC takes the header only where the consumer's flags match the owner's and the consumer defines
# every macro that the owner did: -Winvalid-pch says so, an error where CI=true. So the owner
# defines only Qt6::Core's macros, which every target has (QT_CORE_LIB, QT_NO_DEBUG), and takes the
# other libraries' header folders alone: their QT_<MODULE>_LIB macros differ from target to
# target, and none of these headers looks at them. Qt Test stays out for that reason (qtest.h
# does look, and Qt Test gives every folder its own QT_TESTCASE_BUILDDIR).
add_library(velmor_pch OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
target_link_libraries(velmor_pch PRIVATE Qt6::Core velmor_warnings)
foreach(_t Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
  target_include_directories(velmor_pch SYSTEM PRIVATE $<TARGET_PROPERTY:${_t},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_precompile_headers(velmor_pch PRIVATE
  "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/velmor_pch.h>")
set_target_properties(velmor_pch PROPERTIES AUTOMOC OFF VELMOR_PCH none)

function(_velmor_collect_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _velmor_collect_targets(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Off by default: on the machines measured (virtual, GCC 12, RelWithDebInfo) the 235 MB header
# costs each source more system time (page faults on the header's pages) than it saves in
# parsing, so a whole build took more CPU time with it than without.
option(VELMOR_PRECOMPILE_HEADERS "Reuse one precompiled header for Qt, QCoro and nlohmann in every target" OFF)

function(velmor_precompile_headers)
  if(NOT VELMOR_PRECOMPILE_HEADERS)
    return()
  endif()
  _velmor_collect_targets(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    get_target_property(_pch ${_t} VELMOR_PCH)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY" OR _pch STREQUAL "none")
      continue()
    endif()
    target_precompile_headers(${_t} REUSE_FROM velmor_pch)
  endforeach()
endfunction()

# moc on the project's headers only (cmake/moc_own_headers.sh.in): with every include folder it
# spent more CPU time than the compiler does on some targets.
option(VELMOR_MOC_OWN_HEADERS "Let moc follow includes into the project's own folders only" ON)

function(velmor_moc_own_headers)
  if(NOT VELMOR_MOC_OWN_HEADERS OR NOT TARGET Qt6::moc OR CMAKE_HOST_WIN32)
    return()
  endif()
  get_target_property(VELMOR_REAL_MOC Qt6::moc LOCATION)
  set(_wrapper ${PROJECT_BINARY_DIR}/moc_own_headers.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_own_headers.sh.in ${_wrapper} @ONLY)
  _velmor_collect_targets(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_automoc ${_t} AUTOMOC)
    if(_automoc)
      set_target_properties(${_t} PROPERTIES AUTOMOC_EXECUTABLE ${_wrapper})
    endif()
  endforeach()
endfunction()

# velmor_unity_check(): the build fails where sources of one unit would share their file-local
# names (cmake/unity_names.py says which), so that a unit never changes silently what a source's
# names resolve to. Called once everything is declared; a no-op without unity batches.
function(velmor_unity_check)
  if(NOT VELMOR_UNITY_BUILD)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  _velmor_collect_targets(${PROJECT_SOURCE_DIR} _targets)
  set(_units)
  set(_sources)
  foreach(_t ${_targets})
    get_target_property(_unity ${_t} UNITY_BUILD)
    if(NOT _unity)
      continue()
    endif()
    get_target_property(_bin ${_t} BINARY_DIR)
    get_target_property(_src_dir ${_t} SOURCE_DIR)
    get_target_property(_mode ${_t} UNITY_BUILD_MODE)
    get_target_property(_batch ${_t} UNITY_BUILD_BATCH_SIZE)
    get_target_property(_srcs ${_t} SOURCES)
    set(_unity_dir ${_bin}/CMakeFiles/${_t}.dir/Unity)
    # The units this configuration compiles, by CMake's names for them: a folder can still hold
    # those of an earlier batch size.
    set(_count 0)
    foreach(_s ${_srcs})
      if(NOT _s MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_src_dir})
      list(APPEND _sources ${_abs})
      if(_mode STREQUAL "GROUP")
        get_source_file_property(_group ${_s} TARGET_DIRECTORY ${_t} UNITY_GROUP)
        if(_group)
          list(APPEND _units ${_unity_dir}/unity_${_group}_cxx.cxx)
        endif()
      else()
        if(_batch EQUAL 0 AND _count EQUAL 0)
          list(APPEND _units ${_unity_dir}/unity_0_cxx.cxx)
        elseif(_batch GREATER 0)
          math(EXPR _unit "${_count} / ${_batch}")
          list(APPEND _units ${_unity_dir}/unity_${_unit}_cxx.cxx)
        endif()
        math(EXPR _count "${_count} + 1")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _units)
  set(_stamp ${PROJECT_BINARY_DIR}/unity_names.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/unity_names.py ${_stamp} ${_units}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/unity_names.py ${_sources}
    COMMENT "Checking that the sources of each unity unit keep their file-local names apart"
    VERBATIM)
  add_custom_target(velmor_unity_names ALL DEPENDS ${_stamp})
endfunction()
