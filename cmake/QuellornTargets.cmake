# Helpers so that a new source, test or benchmark file needs no edit of any CMakeLists.

# Every .cpp below DIR (recursively), minus paths matching EXCLUDE (a regex).
function(ql_sources out dir)
  cmake_parse_arguments(A "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(A_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Compiles TARGET's sources in unity batches of at most QL_UNITY_BATCH files when QL_UNITY is on.
# cmake/unity_batches.py reads each file's file-local names and never puts two files whose names
# would meet into one batch, so new files need no list here. A file marked
# SKIP_UNITY_BUILD_INCLUSION stays on its own. Each source is a configure dependency: an edit that
# adds a file-local name sorts the batches again at the next build.
function(ql_unity target)
  if(NOT QL_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files)
  foreach(src ${srcs})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${dir}/${src}")
    endif()
    get_source_file_property(skip "${src}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      list(APPEND files "${src}")
    endif()
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  set(out "${CMAKE_BINARY_DIR}/unity/${target}.cmake")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/unity")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/unity_batches.py
                          ${QL_UNITY_BATCH} ${out} ${files}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake/unity_batches.py failed for ${target}")
  endif()
  include(${out})
  foreach(src group IN ZIP_LISTS files ql_unity_groups)
    set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files}
               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/unity_batches.py)
endfunction()
