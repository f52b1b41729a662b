# Installs the build BUILD_DIR into the scratch prefix PREFIX and checks the layout:
# both programs (the window only when BUILT_PROGRAM names it), the help document
# beside them, the help and the samples beside the built window, every sample
# bitmap, the desktop entry (valid, when desktop-file-validate is installed) and
# the icons.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DDATADIR=share -DSOURCE_DIR=...
#       -DSAMPLES_DIR=... [-DBUILT_PROGRAM=.../formes] -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE install_result
  OUTPUT_VARIABLE install_output
  ERROR_VARIABLE install_output)
if(NOT install_result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${install_result}):\n${install_output}")
endif()

# Files that must be the same bytes as their source.
set(copies
  "${BINDIR}/aide.html=${SOURCE_DIR}/aide.html"
  "${DATADIR}/applications/formes.desktop=${SOURCE_DIR}/formes.desktop"
  "${DATADIR}/icons/hicolor/scalable/apps/formes.svg=${SOURCE_DIR}/formes.svg"
  "${DATADIR}/icons/hicolor/64x64/apps/formes.png=${SOURCE_DIR}/formes.png")
file(GLOB_RECURSE samples RELATIVE "${SAMPLES_DIR}" "${SAMPLES_DIR}/*.bmp")
if(samples STREQUAL "")
  fail("no sample bitmap found in ${SAMPLES_DIR}")
endif()
foreach(sample IN LISTS samples)
  list(APPEND copies "${DATADIR}/formes/samples/${sample}=${SAMPLES_DIR}/${sample}")
endforeach()

foreach(pair IN LISTS copies)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 installed)
  list(GET pair 1 source)
  if(NOT EXISTS "${PREFIX}/${installed}")
    fail("missing ${installed}")
    continue()
  endif()
  file(SHA256 "${PREFIX}/${installed}" installed_hash)
  file(SHA256 "${source}" source_hash)
  if(NOT installed_hash STREQUAL source_hash)
    fail("${installed} differs from ${source}")
  endif()
endforeach()

# Nothing but bitmaps goes into the samples folder (the drawing script stays behind).
file(GLOB_RECURSE installed_samples RELATIVE "${PREFIX}/${DATADIR}/formes/samples"
  "${PREFIX}/${DATADIR}/formes/samples/*")
foreach(file IN LISTS installed_samples)
  if(NOT file MATCHES "\\.bmp$")
    fail("unexpected ${DATADIR}/formes/samples/${file}")
  endif()
endforeach()

# The installed command line must run, not merely exist.
execute_process(
  COMMAND "${PREFIX}/${BINDIR}/formes-cli" --help
  RESULT_VARIABLE cli_result
  OUTPUT_QUIET ERROR_QUIET)
if(NOT cli_result EQUAL 0)
  fail("${BINDIR}/formes-cli --help ended with ${cli_result}")
endif()

if(DEFINED BUILT_PROGRAM)
  if(NOT EXISTS "${PREFIX}/${BINDIR}/formes")
    fail("missing ${BINDIR}/formes")
  endif()
  get_filename_component(built_dir "${BUILT_PROGRAM}" DIRECTORY)
  if(NOT EXISTS "${built_dir}/aide.html")
    fail("no aide.html beside the built program in ${built_dir}")
  endif()
  foreach(sample IN LISTS samples)
    if(NOT EXISTS "${built_dir}/samples/${sample}")
      fail("no samples/${sample} beside the built program in ${built_dir}")
    endif()
  endforeach()
elseif(EXISTS "${PREFIX}/${BINDIR}/formes")
  fail("${BINDIR}/formes installed by a build without the window")
endif()

# The menu entry starts the installed window under its title, with the installed icon.
file(STRINGS "${PREFIX}/${DATADIR}/applications/formes.desktop" entry)
foreach(line "Name=Reconnaissance de formes" "Exec=formes" "Icon=formes" "Type=Application")
  if(NOT line IN_LIST entry)
    fail("desktop entry lacks the line ${line}")
  endif()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(
    COMMAND "${DESKTOP_FILE_VALIDATE}" "${PREFIX}/${DATADIR}/applications/formes.desktop"
    RESULT_VARIABLE validate_result
    OUTPUT_VARIABLE validate_output
    ERROR_VARIABLE validate_output)
  if(NOT validate_result EQUAL 0)
    fail("desktop entry rejected by desktop-file-validate:\n${validate_output}")
  endif()
else()
  message(STATUS "desktop-file-validate not installed: desktop entry not validated")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "install layout under ${PREFIX}:\n${failures}")
endif()
message(STATUS "install layout under ${PREFIX}: complete")
