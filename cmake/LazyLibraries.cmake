# Lazy loading of heavy shared libraries by the app executable.
#   quorvel_lazy_libraries(<executable> LIBRARIES <full paths of .so> ARCHIVES <static library targets>)
# Every function of LIBRARIES that ARCHIVES call gets a stub in the executable
# (cmake/lazy/generate-stubs.sh, src/app/entry/LazyLibraries.cpp); linked with
# --as-needed, the executable then no longer names those libraries, and the
# first call of a stub opens its library. x86-64 GNU/Linux only (the stubs are
# assembly), and not in sanitizer or fuzzing builds; elsewhere the executable
# links them as usual.
function(quorvel_lazy_libraries target)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;ARCHIVES" ${ARGN})
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
     OR QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    return()
  endif()
  set(_files)
  foreach(_archive IN LISTS ARG_ARCHIVES)
    if(TARGET ${_archive})
      get_target_property(_type ${_archive} TYPE)
      if(_type STREQUAL "STATIC_LIBRARY")
        list(APPEND _files $<TARGET_FILE:${_archive}>)
        list(APPEND _deps ${_archive})
      endif()
    endif()
  endforeach()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/lazy/${target})
  add_custom_command(
    OUTPUT ${_dir}/stubs.S ${_dir}/tables.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/lazy/generate-stubs.sh ${_dir}/stubs.S ${_dir}/tables.cpp
            "${ARG_LIBRARIES}" "${_files}"
    DEPENDS ${_deps} ${PROJECT_SOURCE_DIR}/cmake/lazy/generate-stubs.sh
    COMMENT "Lazy-loading stubs for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_dir}/stubs.S ${_dir}/tables.cpp ${PROJECT_SOURCE_DIR}/src/app/entry/LazyLibraries.cpp)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  set_property(GLOBAL PROPERTY QUORVEL_LAZY_LIBRARIES ON)
endfunction()
