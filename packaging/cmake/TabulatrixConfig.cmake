# find_package(Tabulatrix CONFIG): the program as the imported target
# Tabulatrix::cli and the function tabulatrix_add_array.
if(NOT TARGET Tabulatrix::cli)
  include("${CMAKE_CURRENT_LIST_DIR}/TabulatrixTargets.cmake")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/TabulatrixFunctions.cmake")
