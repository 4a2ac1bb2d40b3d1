# find_package(Tabulatrix CONFIG): the program as Tabulatrix::cli and the
# function tabulatrix_add_array. The program is found beside this file, so
# a package unpacked anywhere works as well as an installed one.
get_filename_component(_tabulatrix_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Tabulatrix::cli)
  add_executable(Tabulatrix::cli IMPORTED)
  set_target_properties(Tabulatrix::cli PROPERTIES IMPORTED_LOCATION "${_tabulatrix_prefix}/bin/tabulatrix-cli")
endif()
unset(_tabulatrix_prefix)
include("${CMAKE_CURRENT_LIST_DIR}/TabulatrixFunctions.cmake")
