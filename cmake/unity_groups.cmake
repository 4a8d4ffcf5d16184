# Compiles a target's files several to a unit (CMake's unity build), in
# `units` units named prefix_0, prefix_1, ...: most of a file's compile time
# goes into the standard, library and test headers every unit parses and
# their templates every unit emits again. A file's unit is a hash of its
# path, so adding a file or building a subset of them (Windows, TSan) never
# reshuffles the others. Names local to a file must therefore not clash with
# those of another file of the same target. -DQUILLET_UNITY=OFF compiles
# every file alone.
option(QUILLET_UNITY "Compile each target's files several to a unit" ON)

function(quillet_unity_groups target prefix units)
  if(NOT QUILLET_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(f IN LISTS ARGN)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${f})
    string(MD5 hash "${name}")
    string(SUBSTRING "${hash}" 0 4 hash)
    math(EXPR unit "0x${hash} % ${units}")
    set_property(SOURCE ${f} PROPERTY UNITY_GROUP "${prefix}_${unit}")
  endforeach()
endfunction()
