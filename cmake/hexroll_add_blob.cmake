# hexroll_add_blob(TARGET NAME name INPUT file [FROM format] [ARRAY name] [MEMORY memory]
#                  [COMPILER iar|gcc] [FILL byte] [RANGE start:end] [PAD_TO n]
#                  [CRC algorithm] [CRC_APPEND le|be] [STRICT] [HEADER file])
#
# Generates NAME.c and a header (NAME.h, or HEADER) in the current build folder from
# INPUT with hexroll, adds the source to TARGET and the header's folder to its include
# path. The options go to hexroll as --from, --array, --memory, --compiler, --fill,
# --range, --pad-to, --crc, --crc-append, --strict and --header; hexroll checks them when it runs, so a refused input or option fails the
# build with hexroll's own message. The blob is generated again when INPUT or hexroll
# changes. A relative INPUT is taken from the current source folder, a relative HEADER
# in the current build folder.
#
# hexroll is the target hexroll::hexroll: the installed program after
# find_package(hexroll), the one being built after add_subdirectory.
function(hexroll_add_blob target)
  cmake_parse_arguments(PARSE_ARGV 1 blob "STRICT" "NAME;INPUT;FROM;ARRAY;MEMORY;COMPILER;FILL;RANGE;PAD_TO;CRC;CRC_APPEND;HEADER" "")
  if(blob_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "hexroll_add_blob: unknown arguments: ${blob_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required NAME INPUT)
    if(NOT blob_${required})
      message(FATAL_ERROR "hexroll_add_blob: ${required} is required")
    endif()
  endforeach()
  if(NOT TARGET hexroll::hexroll)
    message(FATAL_ERROR "hexroll_add_blob: no hexroll::hexroll target: use find_package(hexroll) first")
  endif()

  get_filename_component(input "${blob_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${blob_NAME}.c")
  if(NOT blob_HEADER)
    set(blob_HEADER "${blob_NAME}.h")
  endif()
  get_filename_component(header "${blob_HEADER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(header_dir "${header}" DIRECTORY)
  file(MAKE_DIRECTORY "${header_dir}")

  set(options --name "${blob_NAME}" --header "${header}")
  foreach(option FROM ARRAY MEMORY COMPILER FILL RANGE PAD_TO CRC CRC_APPEND)
    if(DEFINED blob_${option})
      string(TOLOWER "${option}" flag)
      string(REPLACE "_" "-" flag "${flag}")
      list(APPEND options "--${flag}" "${blob_${option}}")
    endif()
  endforeach()
  if(blob_STRICT)
    list(APPEND options --strict)
  endif()

  add_custom_command(
    OUTPUT "${source}" "${header}"
    COMMAND hexroll::hexroll ${options} "${input}" "${source}"
    DEPENDS "${input}" hexroll::hexroll
    COMMENT "hexroll: ${blob_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PRIVATE "${header_dir}")
endfunction()
