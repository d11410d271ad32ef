# Helpers shared by every component's CMakeLists.

# The interface tables and records that cross modules.
add_library(vd_interfaces INTERFACE)
target_include_directories(vd_interfaces INTERFACE ${CMAKE_SOURCE_DIR}/include)

# vd_add_module(Name SOURCES ... [LIBS ...] [DIR subdir])
# A run-time module: an ELF shared object "<Name>.so" in the program directory (or a subfolder of it),
# with hidden symbols (exports are marked), every symbol resolved at link time.
function(vd_add_module name)
  cmake_parse_arguments(M "" "DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(M_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VD_PROGRAM_DIR}/${M_DIR})
  endif()
  target_link_options(${name} PRIVATE -Wl,-z,defs)
  target_link_libraries(${name} PRIVATE vd_interfaces ${M_LIBS})
endfunction()

# vd_add_test(name LABELS unit|e2e|gui SOURCES ... [LIBS ...])  (the first label counts)
# A GoogleTest program; its cases are listed at test time, so a build never runs tests.
function(vd_add_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE vd_interfaces vd_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # One label per program: a list here would be flattened into the property pairs below.
  list(GET T_LABELS 0 label)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${label}" ENVIRONMENT "VD_PROGRAM_DIR=${VD_PROGRAM_DIR}"
                ENVIRONMENT_MODIFICATION "VD_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 30)
endfunction()

# Files installed beside the program: skin/, config/, lang/ are copied into the program directory.
function(vd_install_data_files)
  foreach(dir skin config lang)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*)
      foreach(f IN LISTS files)
        configure_file(${CMAKE_SOURCE_DIR}/${f} ${VD_PROGRAM_DIR}/${f} COPYONLY)
      endforeach()
    endif()
  endforeach()
endfunction()
