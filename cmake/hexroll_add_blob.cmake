# hexroll_add_blob(TARGET NAME name INPUT file [HEADER file] [FROM format] [ARRAY name]
#                  [ELEMENT_SIZE n] [INT_SIZE n] [BIG_ENDIAN] [DEFINE macro...] [UNDEFINE name...]
#                  [PIXELS format] [THRESHOLD n] [INVERT] [BACKGROUND color] [DITHER] [PREVIEW file]
#                  [FILL byte] [RANGE start:end] [PAD_TO n] [CRC algorithm] [CRC_APPEND le|be]
#                  [MEMORY memory] [COMPILER iar|gcc] [TYPE type] [SECTION name]
#                  [ADDRESS address] [KEEP] [ALIGN n] [EOL lf|crlf|native] [STRICT])
#
# Generates NAME.c and a header (NAME.h, or HEADER) in the current build folder from
# INPUT with hexroll, adds the source to TARGET and the header's folder to its include
# path. Every other keyword is one of hexroll's options (hexroll_blob_options below);
# hexroll checks them when it runs, so a refused input or option fails the build with
# hexroll's own message, worded with these keywords. The blob is generated again when
# INPUT or hexroll changes. A relative INPUT is taken from the current source folder, a
# relative HEADER or PREVIEW (the picture's PNG, one more output of the command) in the
# current build folder. Two blobs of one target or one folder whose names are the same
# or differ only in case are refused: their files would replace each other (where file
# names ignore case), and their NAME_SIZE macros clash.
#
# hexroll is the target hexroll::hexroll: the installed program after
# find_package(hexroll), the one being built after add_subdirectory; in a project that
# cross-compiles (a firmware built with avr-gcc), add_subdirectory builds it for the
# build host (hexroll_host_program below).

# The keywords and the options they pass, one a line: KEYWORD KIND OPTION, where KIND
# is "value" (one value), "flag" (no value) or "list" (the option once per value). A
# test holds this table to the options that hexroll --help lists.
function(hexroll_blob_options result)
  set(${result}
    "NAME value --name"
    "HEADER value --header"
    "FROM value --from"
    "ARRAY value --array"
    "ELEMENT_SIZE value --element-size"
    "INT_SIZE value --int-size"
    "BIG_ENDIAN flag --big-endian"
    "DEFINE list --define"
    "UNDEFINE list --undefine"
    "PIXELS value --pixels"
    "THRESHOLD value --threshold"
    "INVERT flag --invert"
    "BACKGROUND value --background"
    "DITHER flag --dither"
    "PREVIEW value --preview"
    "FILL value --fill"
    "RANGE value --range"
    "PAD_TO value --pad-to"
    "CRC value --crc"
    "CRC_APPEND value --crc-append"
    "MEMORY value --memory"
    "COMPILER value --compiler"
    "TYPE value --type"
    "SECTION value --section"
    "ADDRESS value --address"
    "KEEP flag --keep"
    "ALIGN value --align"
    "EOL value --eol"
    "STRICT flag --strict"
    PARENT_SCOPE)
endfunction()

# hexroll as the guest of a cross-compiling project: a host tool that the project's
# compiler cannot build. hexroll::hexroll is then HEXROLL_EXECUTABLE, if set, or this
# source built beside the project's build with the host's own compiler (CMake's
# default one, or HEXROLL_HOST_CXX), as an external project that builds the program
# only, before any target that runs it.
function(hexroll_host_program)
  set(HEXROLL_EXECUTABLE "" CACHE FILEPATH "hexroll for the build host; empty: built from this source")
  set(HEXROLL_HOST_CXX "" CACHE FILEPATH "The host's C++ compiler that builds hexroll; empty: CMake's default")
  add_executable(hexroll::hexroll IMPORTED GLOBAL)
  if(HEXROLL_EXECUTABLE)
    set_target_properties(hexroll::hexroll PROPERTIES IMPORTED_LOCATION "${HEXROLL_EXECUTABLE}")
    return()
  endif()
  include(ExternalProject)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/host")
  set(program "${dir}/hexroll${CMAKE_HOST_EXECUTABLE_SUFFIX}")
  set(args -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
  if(HEXROLL_HOST_CXX)
    list(APPEND args "-DCMAKE_CXX_COMPILER=${HEXROLL_HOST_CXX}")
  endif()
  # BUILD_BYPRODUCTS: Ninja learns which step makes the program that the blobs depend on.
  ExternalProject_Add(hexroll_host
    SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
    BINARY_DIR "${dir}"
    CMAKE_ARGS ${args}
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target hexroll
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${program}"
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON)
  set_target_properties(hexroll::hexroll PROPERTIES IMPORTED_LOCATION "${program}")
endfunction()

function(hexroll_add_blob target)
  hexroll_blob_options(table)
  set(flags "")
  set(values INPUT)
  set(lists "")
  foreach(row IN LISTS table)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    list(APPEND ${kind}s ${keyword})
  endforeach()
  cmake_parse_arguments(PARSE_ARGV 1 blob "${flags}" "${values}" "${lists}")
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

  # Names that differ only in case: refused within a target or a build folder.
  string(TOLOWER "${blob_NAME}" folded)
  get_property(blobs GLOBAL PROPERTY HEXROLL_BLOBS)
  foreach(blob IN LISTS blobs)
    string(REPLACE "|" ";" blob "${blob}")
    list(GET blob 0 other_name)
    list(GET blob 1 other_target)
    list(GET blob 2 other_dir)
    string(TOLOWER "${other_name}" other_folded)
    if(other_folded STREQUAL folded AND (other_target STREQUAL target OR other_dir STREQUAL CMAKE_CURRENT_BINARY_DIR))
      string(TOUPPER "${blob_NAME}_SIZE" size_macro)
      if(other_name STREQUAL blob_NAME)
        message(FATAL_ERROR "hexroll_add_blob: NAME ${blob_NAME} (target ${target}) is taken by another blob "
                            "(target ${other_target}): give each blob a name of its own")
      endif()
      message(FATAL_ERROR "hexroll_add_blob: NAME ${blob_NAME} (target ${target}) and NAME ${other_name} "
                          "(target ${other_target}) differ only in case: their files would replace each other "
                          "where file names ignore case (Windows), and both headers define ${size_macro}; "
                          "give the blobs names that differ in more than case")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY HEXROLL_BLOBS "${blob_NAME}|${target}|${CMAKE_CURRENT_BINARY_DIR}")

  get_filename_component(input "${blob_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${blob_NAME}.c")
  if(NOT blob_HEADER)
    set(blob_HEADER "${blob_NAME}.h")
  endif()
  get_filename_component(blob_HEADER "${blob_HEADER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(header_dir "${blob_HEADER}" DIRECTORY)
  file(MAKE_DIRECTORY "${header_dir}")
  set(outputs "${source}" "${blob_HEADER}")
  if(DEFINED blob_PREVIEW)
    get_filename_component(blob_PREVIEW "${blob_PREVIEW}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    list(APPEND outputs "${blob_PREVIEW}")
  endif()

  set(options "")
  foreach(row IN LISTS table)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    list(GET row 2 option)
    if(kind STREQUAL "flag" AND blob_${keyword})
      list(APPEND options "${option}")
    elseif(kind STREQUAL "value" AND DEFINED blob_${keyword})
      list(APPEND options "${option}" "${blob_${keyword}}")
    elseif(kind STREQUAL "list")
      foreach(value IN LISTS blob_${keyword})
        list(APPEND options "${option}" "${value}")
      endforeach()
    endif()
  endforeach()

  # HEXROLL_HINTS=cmake: hexroll names its options in messages by these keywords.
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E env HEXROLL_HINTS=cmake $<TARGET_FILE:hexroll::hexroll> ${options} "${input}"
            "${source}"
    DEPENDS "${input}" hexroll::hexroll
    COMMENT "hexroll: ${blob_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${blob_HEADER}")
  target_include_directories(${target} PRIVATE "${header_dir}")
  if(TARGET hexroll_host)  # built for the host beside a cross-compiling project
    add_dependencies(${target} hexroll_host)
  endif()
endfunction()
