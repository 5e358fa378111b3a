# find_package(hexroll): the installed program as the target hexroll::hexroll, and
# hexroll_add_blob() to generate a blob's source and header with it.
include("${CMAKE_CURRENT_LIST_DIR}/hexrollTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/hexroll_add_blob.cmake")
