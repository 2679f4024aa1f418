# Tarnwick.fmu, zipped from the files that the other targets stage in fmu/.

set(stage "${PROJECT_BINARY_DIR}/fmu")
set(archive_entries
  modelDescription.xml
  binaries/linux64/Tarnwick.so
  resources/0/UnitDormancy-40to75.xlsx
  resources/1/UnitDormancy-5to70.xlsx
  documentation/index.html
  documentation/licenses/license.txt)

# The entry point of the licences: one line for each notice, with the component that it covers.
set(license_text "Tarnwick.so has code of the components below linked into it. Each file named here, in\n\
this directory, holds a licence or copyright notice of the component beside it, copied when the\n\
unit was built.\n\n")

# Stages the notice of third-party code that is linked into the unit, and names it in license.txt.
# Where a system keeps the notice somewhere else, the cache variable TARNWICK_<name>_NOTICE names it.
macro(tarnwick_add_notice name component directory file)
  find_file(TARNWICK_${name}_NOTICE ${file} PATHS "${directory}" NO_DEFAULT_PATH REQUIRED)
  configure_file("${TARNWICK_${name}_NOTICE}" "${stage}/documentation/licenses/${name}.txt"
                 COPYONLY NO_SOURCE_PERMISSIONS)
  list(APPEND archive_entries documentation/licenses/${name}.txt)
  string(LENGTH "${name}" length)
  math(EXPR padding "20 - ${length}")
  string(REPEAT " " ${padding} spaces)
  string(APPEND license_text "${name}.txt${spaces}${component}\n")
endmacro()

tarnwick_add_notice(sundials "SUNDIALS 6.4.1 (KINSOL and CVODE): licence"
                    "${TARNWICK_SUNDIALS_SOURCE_DIR}" LICENSE)
tarnwick_add_notice(sundials_notice "SUNDIALS 6.4.1 (KINSOL and CVODE): notice"
                    "${TARNWICK_SUNDIALS_SOURCE_DIR}" NOTICE)
tarnwick_add_notice(cminpack "cminpack 1.3.6" "${TARNWICK_CMINPACK_SOURCE_DIR}" CopyrightMINPACK.txt)
tarnwick_add_notice(lapack "LAPACK" /usr/share/doc/liblapack-dev copyright)
tarnwick_add_notice(blas "BLAS" /usr/share/doc/libblas-dev copyright)
tarnwick_add_notice(zlib "zlib" /usr/share/doc/zlib1g-dev copyright)
tarnwick_add_notice(minizip "minizip" /usr/share/doc/libminizip-dev copyright)
tarnwick_add_notice(pugixml "pugixml" /usr/share/doc/libpugixml-dev copyright)
tarnwick_add_notice(gcc_runtime "The GCC runtime libraries libstdc++ and libgcc"
                    /usr/share/doc/libstdc++6 copyright)
file(GENERATE OUTPUT "${stage}/documentation/licenses/license.txt" CONTENT "${license_text}")

set(TARNWICK_ARCHIVE "${PROJECT_BINARY_DIR}/Tarnwick.fmu")
list(TRANSFORM archive_entries PREPEND "${stage}/" OUTPUT_VARIABLE staged_files)
add_custom_command(OUTPUT "${TARNWICK_ARCHIVE}"
  COMMAND ${CMAKE_COMMAND} -E tar cf "${TARNWICK_ARCHIVE}" --format=zip -- ${archive_entries}
  WORKING_DIRECTORY "${stage}"
  DEPENDS ${staged_files}
  VERBATIM)
add_custom_target(archive ALL DEPENDS "${TARNWICK_ARCHIVE}")
add_dependencies(archive Tarnwick model_description dormancy_workbooks documentation)
