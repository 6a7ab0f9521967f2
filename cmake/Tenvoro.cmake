# Shared build helpers.

# tenvoro_library(name SOURCES... [LIBS ...]): a static library of one folder.
function(tenvoro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# tenvoro_test(name SOURCES... LIBS ...): one GoogleTest executable, its cases
# registered with CTest one by one and run headless.
function(tenvoro_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;PLATFORM" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The Qt platform the tests run on: headless unless a test says otherwise.
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE tvtest ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}")
endfunction()

# Copies what a fresh install needs into the program folder at build time.
function(tenvoro_assemble_program_folder)
  add_custom_target(program_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TENVORO_APP_DIR}/report ${TENVORO_APP_DIR}/image ${TENVORO_APP_DIR}/image_dj
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/report ${TENVORO_APP_DIR}/report
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/program ${TENVORO_APP_DIR}
    COMMENT "Assembling the program folder")
endfunction()

# tenvoro_folder_library(name [SUBFOLDERS] DEPS ...): a static library of every
# .cpp/.h in the current folder, with SUBFOLDERS also in the folders below it
# (new files are picked up at the next configure). Dependencies
# that do not exist yet are skipped, so a folder builds as soon as it has code.
function(tenvoro_folder_library name)
  cmake_parse_arguments(ARG "SUBFOLDERS" "" "DEPS" ${ARGN})
  if(ARG_SUBFOLDERS)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d ${ARG_DEPS})
    if(TARGET ${d})
      target_link_libraries(${name} PUBLIC ${d})
    endif()
  endforeach()
endfunction()
