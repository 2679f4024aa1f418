# Tarnwick.fmu, zipped from the files that the other targets stage in fmu/.

set(stage "${PROJECT_BINARY_DIR}/fmu")
set(archive_entries
  modelDescription.xml
  binaries/linux64/Tarnwick.so
  resources/0/UnitDormancy-40to75.xlsx
  resources/1/UnitDormancy-5to70.xlsx)

# Stages the notice of third-party code that is linked into the unit. Where a system keeps it
# somewhere else, the cache variable TARNWICK_<name>_NOTICE names the file.
macro(tarnwick_add_notice name directory file)
  find_file(TARNWICK_${name}_NOTICE ${file} PATHS "${directory}" NO_DEFAULT_PATH REQUIRED)
  configure_file("${TARNWICK_${name}_NOTICE}" "${stage}/documentation/licenses/${name}.txt"
                 COPYONLY NO_SOURCE_PERMISSIONS)
  list(APPEND archive_entries documentation/licenses/${name}.txt)
endmacro()

tarnwick_add_notice(sundials "${TARNWICK_SUNDIALS_SOURCE_DIR}" LICENSE)
tarnwick_add_notice(sundials_notice "${TARNWICK_SUNDIALS_SOURCE_DIR}" NOTICE)
tarnwick_add_notice(cminpack "${TARNWICK_CMINPACK_SOURCE_DIR}" CopyrightMINPACK.txt)
tarnwick_add_notice(lapack /usr/share/doc/liblapack-dev copyright)
tarnwick_add_notice(blas /usr/share/doc/libblas-dev copyright)
tarnwick_add_notice(zlib /usr/share/doc/zlib1g-dev copyright)
tarnwick_add_notice(minizip /usr/share/doc/libminizip-dev copyright)
tarnwick_add_notice(pugixml /usr/share/doc/libpugixml-dev copyright)
tarnwick_add_notice(gcc_runtime /usr/share/doc/libstdc++6 copyright)

set(TARNWICK_ARCHIVE "${PROJECT_BINARY_DIR}/Tarnwick.fmu")
list(TRANSFORM archive_entries PREPEND "${stage}/" OUTPUT_VARIABLE staged_files)
add_custom_command(OUTPUT "${TARNWICK_ARCHIVE}"
  COMMAND ${CMAKE_COMMAND} -E tar cf "${TARNWICK_ARCHIVE}" --format=zip -- ${archive_entries}
  WORKING_DIRECTORY "${stage}"
  DEPENDS ${staged_files}
  VERBATIM)
add_custom_target(archive ALL DEPENDS "${TARNWICK_ARCHIVE}")
add_dependencies(archive Tarnwick model_description dormancy_workbooks)
