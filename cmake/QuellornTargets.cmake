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
