# Linux x86-64 stand-in plug-ins (.mexa64) as they ship in the glnxa64
# archive, in every build: they need no library but libc, libm, libmx.so and
# libmex.so, and no glibc symbol version newer than 2.28 (RHEL 8).
#   - no libstdc++ and no libgcc_s: MATLAB loads its own libstdc++, and a
#     plug-in that needs a newer one fails to load. The plug-ins' code is
#     compiled with -fno-exceptions (it throws and catches nothing), so all
#     it needs of the C++ runtime are the guards of function-local statics
#     (host/gateway/glibc_compat_guard.cpp); libgcc's helpers are linked in
#     (-static-libgcc), and whatever the static libraries define stays
#     inside the plug-in (--exclude-libs,ALL), which exports mexFunction and
#     mexfilerequiredapiversion only;
#   - no run-time search path (RPATH) pointing into the build;
#   - log is bound to log@GLIBC_2.2.5 with the same bits as glibc's own log
#     (host/gateway/glibc_compat_log.cpp, through --wrap=log).
# Sanitizer builds keep the ordinary links (the sanitizer runtimes need them).
# Include after the module folders.
option(MEXKIT_PORTABLE_LINUX_PLUGINS
       "Link Linux x86-64 plug-ins for glibc 2.28 without libstdc++ or libgcc_s" ON)
set(MEXKIT_PORTABLE_PLUGINS OFF)
if(MEXKIT_PORTABLE_LINUX_PLUGINS AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT MEXKIT_SANITIZE)
  set(MEXKIT_PORTABLE_PLUGINS ON)
  add_library(mexkit_glibc_compat STATIC ${CMAKE_CURRENT_LIST_DIR}/../host/gateway/glibc_compat_log.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/../host/gateway/glibc_compat_guard.cpp)
  target_link_libraries(mexkit_glibc_compat PRIVATE mexkit_flags)
  target_compile_options(mexkit_common PRIVATE -fno-exceptions)
  set(_plugins)
  foreach(_module IN LISTS MEXKIT_MODULE_NAMES)
    if(NOT TARGET ${_module}_standin)
      continue()
    endif()
    set(_target ${_module}_standin)
    list(APPEND _plugins $<TARGET_FILE:${_target}>)
    target_compile_options(${_target} PRIVATE -fno-exceptions)
    target_compile_options(${_module}_core PRIVATE -fno-exceptions)
    target_link_options(${_target} PRIVATE -static-libstdc++ -static-libgcc
                        -Wl,--exclude-libs,ALL -Wl,--wrap=log)
    # After mexkit_common, whose dispatch code uses the guards.
    target_link_libraries(${_target} PRIVATE mexkit_common mexkit_glibc_compat)
    # No run-time search path: the host has libmx.so and libmex.so loaded
    # before it loads a plug-in, as MATLAB does, and the loader takes them
    # by name.
    set_target_properties(${_target} PROPERTIES SKIP_BUILD_RPATH TRUE)
  endforeach()

  if(MEXKIT_TESTS)
    # The bound log against glibc's own, bit for bit: over log_bits' 8388608
    # arguments (host/tests/log_bits.cpp built a second time with the
    # binding) and over the special values.
    add_executable(log_bits_glibc_2_2_5 ${CMAKE_CURRENT_LIST_DIR}/../host/tests/log_bits.cpp)
    add_executable(log_edge_bits ${CMAKE_CURRENT_LIST_DIR}/../tests/release/log_edge_bits.cpp)
    add_executable(log_edge_bits_glibc_2_2_5
                   ${CMAKE_CURRENT_LIST_DIR}/../tests/release/log_edge_bits.cpp)
    foreach(_exe log_bits_glibc_2_2_5 log_edge_bits_glibc_2_2_5)
      target_link_options(${_exe} PRIVATE -Wl,--wrap=log)
      target_link_libraries(${_exe} PRIVATE mexkit_glibc_compat)
    endforeach()
    foreach(_exe log_bits_glibc_2_2_5 log_edge_bits log_edge_bits_glibc_2_2_5)
      target_link_libraries(${_exe} PRIVATE mexkit_flags)
    endforeach()
    add_test(NAME log_glibc_2_2_5_bits
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tests/release/check_log_binding.sh
                     $<TARGET_FILE:log_bits> $<TARGET_FILE:log_bits_glibc_2_2_5>
                     $<TARGET_FILE:log_edge_bits> $<TARGET_FILE:log_edge_bits_glibc_2_2_5>
                     ${CMAKE_CURRENT_BINARY_DIR}/log-binding)
    # What every Linux plug-in needs: libraries and the newest glibc version.
    add_test(NAME linux_plugin_needs
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tests/release/check_linux_plugins.sh ${_plugins})
    set_tests_properties(log_glibc_2_2_5_bits linux_plugin_needs PROPERTIES LABELS standin)
  endif()
endif()
