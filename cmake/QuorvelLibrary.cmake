function(quorvel_use_pch target)
  if(TARGET quorvel_pch)
    target_precompile_headers(${target} REUSE_FROM quorvel_pch)
  endif()
endfunction()

# One static library per source folder. Sources are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.
#   quorvel_library(<name> DEPS <targets...>)
function(quorvel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER _src INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(quorvel_${name} STATIC ${_src})
    target_include_directories(quorvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} PUBLIC ${ARG_DEPS})
    quorvel_use_pch(quorvel_${name})
  else()
    # A folder with headers only (or nothing yet) still gives a target to link.
    add_library(quorvel_${name} INTERFACE)
    target_include_directories(quorvel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
#   quorvel_test(<name> SOURCES <files...> LIBS <targets...> [X11] [CHECKED_HEAP])
# Tests run under the offscreen platform unless X11 is given; X11 tests need
# the DISPLAY (and session bus) that scripts/test-env.sh provides.
# CHECKED_HEAP runs the test (and the programs it starts) on glibc's checking
# allocator, which aborts on writes past a heap block that AddressSanitizer
# misses inside FFmpeg's and Qt's hand-written vector code. A sanitizer build
# has an allocator of its own and leaves it out.
function(quorvel_test name)
  cmake_parse_arguments(ARG "X11;CHECKED_HEAP" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_testmain)
  quorvel_use_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(QUORVEL_SANITIZE)
    # Instrumented code runs a few times slower; the waits inside the tests poll.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  if(ARG_X11)
    set_tests_properties(${name} PROPERTIES LABELS x11 TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL TRUE
                         ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_CHECKED_HEAP AND NOT QUORVEL_SANITIZE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LD_PRELOAD=libc_malloc_debug.so.0" "MALLOC_CHECK_=3")
  endif()
endfunction()
