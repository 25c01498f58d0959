# Building one module: its host-free computation, its plug-ins for each host
# that is present, and its tests.

get_filename_component(MEXKIT_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# For the functions below, which other projects (reliability/standalone) call
# from folders that do not see this one's variables.
set_property(GLOBAL PROPERTY MEXKIT_ROOT ${MEXKIT_ROOT})
set(MEXKIT_STANDIN_DIR ${CMAKE_BINARY_DIR}/standin)
set(MEXKIT_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
set(MEXKIT_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)

# mexkit_read_modules(<names-var> <folders-var>)
# The modules listed in modules.txt at the root, the only list of them: two
# lists of the same length, the function names and their folders. A
# malformed file stops configure with the reader's message.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleList.cmake)
function(mexkit_read_modules names_var dirs_var)
  get_property(root GLOBAL PROPERTY MEXKIT_ROOT)
  set(file ${root}/modules.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  mexkit_parse_modules(${file} names dirs error)
  if(error)
    message(FATAL_ERROR "${error}")
  endif()
  set(${names_var} ${names} PARENT_SCOPE)
  set(${dirs_var} ${dirs} PARENT_SCOPE)
endfunction()

# mexkit_exact_flags(<var> <key>)
# The flags stored under <key> in cmake/exact_flags.txt, as a list; the same
# file gives build_modules.m and the Octave package their flags.
function(mexkit_exact_flags var key)
  get_property(root GLOBAL PROPERTY MEXKIT_ROOT)
  set(file ${root}/cmake/exact_flags.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^${key}:")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cmake/exact_flags.txt: expected one '${key}: ...' line, found ${count}")
  endif()
  string(REGEX REPLACE "^${key}:[ \t]*" "" flags "${lines}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${var} ${flags} PARENT_SCOPE)
endfunction()

# mexkit_flags: what every target of the project compiles with, linked by
# each one (and passed on by mexkit_common, the stand-in libraries and the
# test support): C++17, the warnings (as errors with MEXKIT_WERROR), exact
# floating point, and MEXKIT_FORCE_REFERENCE when that is on.
add_library(mexkit_flags INTERFACE)
target_compile_features(mexkit_flags INTERFACE cxx_std_17)
if(MSVC)
  mexkit_exact_flags(_std msvc_std)
  if(MSVC_VERSION LESS 1930)
    mexkit_exact_flags(_exact msvc_exact_before_2022)
  else()
    mexkit_exact_flags(_exact msvc_exact)
  endif()
  set(_warnings /W4)
  set(_werror /WX)
else()
  mexkit_exact_flags(_std gnu_std)
  mexkit_exact_flags(_exact gnu_exact)
  set(_warnings -Wall -Wextra)
  set(_werror -Werror)
endif()
target_compile_options(mexkit_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:${_std}> ${_exact} ${_warnings})
if(MEXKIT_WERROR)
  target_compile_options(mexkit_flags INTERFACE ${_werror})
endif()
if(MEXKIT_FORCE_REFERENCE)
  target_compile_definitions(mexkit_flags INTERFACE MEXKIT_FORCE_REFERENCE)
endif()

# File suffix MATLAB expects of a plug-in on this platform. On macOS the
# architecture is the one being built for: CMAKE_OSX_ARCHITECTURES when it
# names one, otherwise the processor CMake runs on.
if(WIN32)
  set(MEXKIT_MEX_SUFFIX .mexw64)
elseif(APPLE)
  set(_mexkit_arch "${CMAKE_OSX_ARCHITECTURES}")
  if(NOT _mexkit_arch)
    set(_mexkit_arch "${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  if(_mexkit_arch MATCHES ";")
    message(FATAL_ERROR "MATLAB loads one architecture per plug-in file; set "
            "CMAKE_OSX_ARCHITECTURES to arm64 or x86_64, not '${_mexkit_arch}'")
  elseif(_mexkit_arch MATCHES "arm64|aarch64")
    set(MEXKIT_MEX_SUFFIX .mexmaca64)
  else()
    set(MEXKIT_MEX_SUFFIX .mexmaci64)
  endif()
else()
  set(MEXKIT_MEX_SUFFIX .mexa64)
endif()

if(MINGW)
  # The MinGW-w64 flags of cmake/exact_flags.txt, which build_modules.m gives
  # MATLAB's MinGW too: the C99 printf of MinGW-w64, every aligned vector
  # move assembled as an unaligned one (the Windows ABI keeps the stack
  # 16-byte aligned, and GCC does not realign it for 32-byte AVX spills, its
  # bug 54412), and the runtimes (libstdc++, libgcc, winpthread) linked into
  # every plug-in, host library and program, since a MATLAB user on Windows
  # has none of them.
  mexkit_exact_flags(_mingw_compile mingw_compile)
  mexkit_exact_flags(_mingw_link mingw_link)
  add_compile_options(${_mingw_compile})
  add_link_options(${_mingw_link})
  # log: a negative argument gives the processor's default NaN, as glibc's
  # log does (host/gateway/mingw_compat_log.cpp, through --wrap=log), in
  # every target that links mexkit_flags: the plug-ins, and the programs and
  # tests whose own calls of the computations they compare with them.
  mexkit_exact_flags(_mingw_log_sources mingw_plugin_sources)
  mexkit_exact_flags(_mingw_log_link mingw_plugin_link)
  list(TRANSFORM _mingw_log_sources PREPEND ${MEXKIT_ROOT}/)
  add_library(mexkit_mingw_log STATIC ${_mingw_log_sources})
  # mexkit_flags' own options: it links this library, so this one cannot
  # link it.
  target_compile_options(mexkit_mingw_log PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${_std}> ${_exact}
                         ${_warnings} $<$<BOOL:${MEXKIT_WERROR}>:${_werror}>)
  target_link_options(mexkit_flags INTERFACE ${_mingw_log_link})
  target_link_libraries(mexkit_flags INTERFACE mexkit_mingw_log)
endif()
if(WIN32)
  # Windows finds libmx.dll and libmex.dll in the folder of the program that
  # needs them: programs are built beside them and the plug-ins.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${MEXKIT_STANDIN_DIR})
endif()

# Tests of a cross build run through CMAKE_CROSSCOMPILING_EMULATOR (wine,
# qemu-aarch64); wine keeps its state in a prefix inside the build folder. The
# emulator command carries that setting, so that every run of a test program
# has it: the tests, and the listing of a GoogleTest program's cases.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine" AND NOT CMAKE_CROSSCOMPILING_EMULATOR MATCHES "WINEPREFIX=")
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# GoogleTest: the installed package for native builds; built from Debian's
# sources (googletest package, /usr/src/googletest) with the project's own
# compilers when cross compiling or when no installed package is found.
set(MEXKIT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
macro(mexkit_find_gtest)
  if(NOT TARGET GTest::gtest)
    if(NOT CMAKE_CROSSCOMPILING)
      find_package(GTest QUIET)
    endif()
    if(NOT TARGET GTest::gtest)
      if(NOT EXISTS ${MEXKIT_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest was not found, and the tests need it (MEXKIT_TESTS=ON). "
                "Install it (Debian: libgtest-dev, or googletest for the sources in "
                "/usr/src/googletest that cross builds use; scripts/install_deps.sh test "
                "installs both), set MEXKIT_GTEST_SOURCE_DIR, or configure with "
                "-DMEXKIT_TESTS=OFF to build the modules and the example alone.")
      endif()
      set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      add_subdirectory(${MEXKIT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
      if(NOT TARGET GTest::gtest)  # older sources name them gtest and gtest_main only
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
      endif()
    endif()
  endif()
endmacro()

function(mexkit_sanitize target)
  if(MEXKIT_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# ---------------------------------------------------------------------------
# Octave: the same sources built against Octave's own mex.h and libraries.
set(MEXKIT_HAVE_OCTAVE OFF)
if(MEXKIT_OCTAVE AND NOT CMAKE_CROSSCOMPILING)
  find_program(MEXKIT_MKOCTFILE mkoctfile)
  find_program(MEXKIT_OCTAVE_CLI octave-cli)
  if(MEXKIT_MKOCTFILE AND MEXKIT_OCTAVE_CLI)
    execute_process(COMMAND ${MEXKIT_MKOCTFILE} -p OCTINCLUDEDIR
                    OUTPUT_VARIABLE _oct_inc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${MEXKIT_MKOCTFILE} -p OCTLIBDIR
                    OUTPUT_VARIABLE _oct_lib OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${_oct_inc}/mex.h")
      set(MEXKIT_HAVE_OCTAVE ON)
      set(MEXKIT_OCTAVE_INCLUDE "${_oct_inc}")
      set(MEXKIT_OCTAVE_LIBDIR "${_oct_lib}")
      find_library(MEXKIT_OCTINTERP octinterp HINTS "${_oct_lib}")
      find_library(MEXKIT_OCTAVELIB octave HINTS "${_oct_lib}")
    endif()
  endif()
endif()

# ---------------------------------------------------------------------------
# MATLAB: CMake's FindMatlab, 32-bit compatible array API, the project's own
# version export (so MATLAB's c_mexapi_version is not linked in).
set(MEXKIT_HAVE_MATLAB OFF)
if(MEXKIT_MATLAB AND NOT CMAKE_CROSSCOMPILING)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  if(Matlab_FOUND AND Matlab_MEX_LIBRARY AND Matlab_MX_LIBRARY)
    set(MEXKIT_HAVE_MATLAB ON)
  endif()
endif()

set(MEXKIT_HOST_SOURCES ${MEXKIT_ROOT}/host/gateway/version_export.cpp)
# The folders a plug-in's sources include from: the host-free helpers and
# the MEX interface.
set(MEXKIT_PLUGIN_INCLUDES ${MEXKIT_ROOT}/host/common ${MEXKIT_ROOT}/host/gateway)

# cmake --install puts one ready toolbox folder per host under the prefix:
# <prefix>/share/mexkit/octave and <prefix>/share/mexkit/matlab, each with the
# modules, their help files and Contents.m.
set(MEXKIT_INSTALL_DIR share/mexkit CACHE STRING "Toolbox folder below the install prefix")
if(MEXKIT_HAVE_OCTAVE)
  configure_file(${MEXKIT_ROOT}/Contents.m ${MEXKIT_OCTAVE_DIR}/Contents.m COPYONLY)
  install(FILES ${MEXKIT_ROOT}/Contents.m DESTINATION ${MEXKIT_INSTALL_DIR}/octave)
endif()
if(MEXKIT_HAVE_MATLAB)
  configure_file(${MEXKIT_ROOT}/Contents.m ${MEXKIT_MATLAB_DIR}/Contents.m COPYONLY)
  install(FILES ${MEXKIT_ROOT}/Contents.m DESTINATION ${MEXKIT_INSTALL_DIR}/matlab)
endif()

# mexkit_add_module(NAME pyramidReduce)
# The module of the calling folder. Its sources follow the one rule that
# build_modules.m, the Octave package's Makefile and python/mexkit_build.py
# follow too: every .cpp file directly in the folder is the module's; the
# one named *_gateway.cpp is the gateway, the others are the host-free
# computation. The help file is <NAME>.m in the folder.
# Creates:
#   <NAME>_core     static library of the computation (tests link it)
#   <NAME>_standin  plug-in for the stand-in host: standin/<NAME>.mexa64
#   <NAME>_octave   Octave MEX file octave/<NAME>.mex, when Octave is found
#   <NAME>_matlab   MATLAB MEX file matlab/<NAME>.<mexext>, when MATLAB is found
function(mexkit_add_module)
  cmake_parse_arguments(M "" "NAME" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp)
  list(SORT sources)
  set(M_GATEWAY)
  set(M_CORE)
  foreach(f IN LISTS sources)
    if(f MATCHES "_gateway[.]cpp$")
      list(APPEND M_GATEWAY ${f})
    else()
      list(APPEND M_CORE ${f})
    endif()
  endforeach()
  list(LENGTH M_GATEWAY gateways)
  if(NOT gateways EQUAL 1)
    message(FATAL_ERROR "module ${M_NAME}: expected one *_gateway.cpp in ${dir}, found "
            "${gateways} (${M_GATEWAY})")
  endif()
  if(NOT M_CORE)
    message(FATAL_ERROR "module ${M_NAME}: no computation source in ${dir} (every .cpp there "
            "but the *_gateway.cpp is the computation)")
  endif()
  set(M_HELP ${M_NAME}.m)
  if(NOT EXISTS ${dir}/${M_HELP})
    message(FATAL_ERROR "module ${M_NAME}: no help file ${dir}/${M_HELP}")
  endif()

  add_library(${M_NAME}_core STATIC ${M_CORE})
  target_include_directories(${M_NAME}_core PUBLIC ${dir})
  target_link_libraries(${M_NAME}_core PUBLIC mexkit_common mexkit_flags)
  set_target_properties(${M_NAME}_core PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                  VISIBILITY_INLINES_HIDDEN ON)
  mexkit_sanitize(${M_NAME}_core)

  if(TARGET mexkit_standin)
    add_library(${M_NAME}_standin MODULE ${M_GATEWAY} ${MEXKIT_HOST_SOURCES})
    target_link_libraries(${M_NAME}_standin PRIVATE ${M_NAME}_core mexkit_standin mexkit_flags)
    set_target_properties(${M_NAME}_standin PROPERTIES
        OUTPUT_NAME ${M_NAME} PREFIX "" SUFFIX ${MEXKIT_MEX_SUFFIX}
        LIBRARY_OUTPUT_DIRECTORY ${MEXKIT_STANDIN_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MEXKIT_SANITIZE)
      target_link_options(${M_NAME}_standin PRIVATE -Wl,--no-undefined)
    endif()
    mexkit_sanitize(${M_NAME}_standin)
  endif()

  if(MEXKIT_HAVE_OCTAVE)
    # Compiled from source rather than from <NAME>_core, so that a sanitizer
    # build still produces plug-ins an ordinary octave-cli can load.
    add_library(${M_NAME}_octave MODULE ${M_GATEWAY} ${M_CORE} ${MEXKIT_HOST_SOURCES}
                ${MEXKIT_ROOT}/host/common/paths.cpp)
    target_include_directories(${M_NAME}_octave PRIVATE ${dir} ${MEXKIT_PLUGIN_INCLUDES})
    # The folder above too, as mkoctfile has it: <octave/version.h>.
    target_include_directories(${M_NAME}_octave SYSTEM PRIVATE ${MEXKIT_OCTAVE_INCLUDE}
                                                               ${MEXKIT_OCTAVE_INCLUDE}/..)
    target_compile_definitions(${M_NAME}_octave PRIVATE MEXKIT_HOST_OCTAVE)
    target_link_libraries(${M_NAME}_octave PRIVATE ${MEXKIT_OCTINTERP} ${MEXKIT_OCTAVELIB}
                                                   mexkit_flags)
    set_target_properties(${M_NAME}_octave PROPERTIES
        OUTPUT_NAME ${M_NAME} PREFIX "" SUFFIX .mex
        LIBRARY_OUTPUT_DIRECTORY ${MEXKIT_OCTAVE_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    configure_file(${dir}/${M_HELP} ${MEXKIT_OCTAVE_DIR}/${M_HELP} COPYONLY)
    install(TARGETS ${M_NAME}_octave LIBRARY DESTINATION ${MEXKIT_INSTALL_DIR}/octave)
    install(FILES ${dir}/${M_HELP} DESTINATION ${MEXKIT_INSTALL_DIR}/octave)
  endif()

  if(MEXKIT_HAVE_MATLAB)
    add_library(${M_NAME}_matlab MODULE ${M_GATEWAY} ${M_CORE} ${MEXKIT_HOST_SOURCES}
                ${MEXKIT_ROOT}/host/common/paths.cpp)
    target_include_directories(${M_NAME}_matlab PRIVATE ${dir} ${MEXKIT_PLUGIN_INCLUDES})
    target_include_directories(${M_NAME}_matlab SYSTEM PRIVATE ${Matlab_INCLUDE_DIRS})
    target_compile_definitions(${M_NAME}_matlab PRIVATE
        MEXKIT_HOST_MATLAB MATLAB_MEX_FILE MX_COMPAT_32)
    target_link_libraries(${M_NAME}_matlab PRIVATE ${Matlab_MEX_LIBRARY} ${Matlab_MX_LIBRARY}
                                                   mexkit_flags)
    set_target_properties(${M_NAME}_matlab PROPERTIES
        OUTPUT_NAME ${M_NAME} PREFIX "" SUFFIX .${Matlab_MEX_EXTENSION}
        LIBRARY_OUTPUT_DIRECTORY ${MEXKIT_MATLAB_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${MEXKIT_MATLAB_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    configure_file(${dir}/${M_HELP} ${MEXKIT_MATLAB_DIR}/${M_HELP} COPYONLY)
    install(TARGETS ${M_NAME}_matlab LIBRARY DESTINATION ${MEXKIT_INSTALL_DIR}/matlab
                                     RUNTIME DESTINATION ${MEXKIT_INSTALL_DIR}/matlab)
    install(FILES ${dir}/${M_HELP} DESTINATION ${MEXKIT_INSTALL_DIR}/matlab)
  endif()
endfunction()

# mexkit_add_gtest(NAME test_x SOURCES ... LIBS ... [PLUGINS name ...])
# A GoogleTest executable; each of its test cases is a CTest test named
# test_x.<Suite>.<Case>, labelled standin, and a case that calls GTEST_SKIP
# is reported to CTest as skipped. The cases are listed when ctest runs
# (through CMAKE_CROSSCOMPILING_EMULATOR in a cross build), not at build
# time. PLUGINS are the modules whose stand-in plug-ins the test loads: they
# are built first.
include(GoogleTest)
function(mexkit_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PLUGINS" ${ARGN})
  if(NOT MEXKIT_TESTS OR NOT TARGET mexkit_standin)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} mexkit_testing GTest::gtest_main mexkit_flags)
  foreach(p IN LISTS T_PLUGINS)
    add_dependencies(${T_NAME} ${p}_standin)
  endforeach()
  mexkit_sanitize(${T_NAME})
  gtest_discover_tests(${T_NAME} TEST_PREFIX ${T_NAME}. DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 120 PROPERTIES LABELS standin)
endfunction()

# The octave-cli options of every Octave run, from the one place they are
# written: mexkit_octave_flags in scripts/lib.sh.
if(MEXKIT_HAVE_OCTAVE)
  execute_process(COMMAND bash -c "source \"$1\" && mexkit_octave_flags" bash
                          ${MEXKIT_ROOT}/scripts/lib.sh
                  OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _failed)
  if(_failed OR NOT _flags)
    message(FATAL_ERROR "cannot read the octave-cli options from scripts/lib.sh "
            "(mexkit_octave_flags; it needs bash)")
  endif()
  separate_arguments(MEXKIT_OCTAVE_FLAGS UNIX_COMMAND "${_flags}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MEXKIT_ROOT}/scripts/lib.sh)
endif()
# A run that prints a line starting "error:" fails, whatever its exit status.
set(MEXKIT_OCTAVE_FAIL_REGEX "(^|\n)error:")

# mexkit_add_octave_test(NAME name SCRIPT file.m [ENVIRONMENT VAR=value ...])
# Runs a test script in a fresh octave-cli with the built Octave plug-ins, the
# test helpers (host/testing/octave, and host/testing/matlab, the bit
# comparison the MATLAB suite shares), the script's folder, the calling folder (a module's
# folder, with its loop reference ref<Name>.m) and the root (+mexkit, the
# reader of modules.txt) on the path, in that order (the folders reach
# Octave through the environment, MEXKIT_OCTAVE_PATH). A crash of Octave, a
# non-zero exit or a line starting "error:" fails the test.
function(mexkit_add_octave_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT" "ENVIRONMENT" ${ARGN})
  if(NOT MEXKIT_TESTS OR NOT MEXKIT_HAVE_OCTAVE)
    return()
  endif()
  get_filename_component(script_dir ${T_SCRIPT} DIRECTORY)
  get_filename_component(script_name ${T_SCRIPT} NAME_WE)
  if(NOT IS_ABSOLUTE "${script_dir}")
    set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/${script_dir})
  endif()
  add_test(NAME ${T_NAME}
           COMMAND ${MEXKIT_OCTAVE_CLI} ${MEXKIT_OCTAVE_FLAGS}
                   --eval "addpath(getenv('MEXKIT_OCTAVE_PATH')); ${script_name}")
  set(environment
      "MEXKIT_OCTAVE_PATH=${MEXKIT_OCTAVE_DIR}:${MEXKIT_ROOT}/host/testing/octave:${MEXKIT_ROOT}/host/testing/matlab:${script_dir}:${CMAKE_CURRENT_SOURCE_DIR}:${MEXKIT_ROOT}"
      ${T_ENVIRONMENT})
  set_tests_properties(${T_NAME} PROPERTIES LABELS octave
      FAIL_REGULAR_EXPRESSION "${MEXKIT_OCTAVE_FAIL_REGEX}"
      ENVIRONMENT "${environment}")
endfunction()
