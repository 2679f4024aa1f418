# Third-party code. Whatever goes into Tarnwick.so is a static, position-independent archive, so
# that the unit loads on a machine that has only glibc and beside a host's own copies.

include(ExternalProject)
find_package(Threads REQUIRED)

set(TARNWICK_SUNDIALS_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/third_party/sundials-6.4.1"
    CACHE PATH "Unpacked source tree of SUNDIALS 6.4.1")
set(TARNWICK_CMINPACK_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/third_party/cminpack-1.3.6"
    CACHE PATH "Unpacked source tree of cminpack 1.3.6")

# Builds some targets of the CMake project in the directory that SOURCE_VARIABLE names, after
# applying the PATCHES of ours to it, and offers their archives as the target third_party::<name>.
function(tarnwick_build_dependency name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_VARIABLE"
                        "PATCHES;OPTIONS;TARGETS;ARCHIVES;INCLUDES")
  set(source_dir "${${arg_SOURCE_VARIABLE}}")
  set(binary_dir "${PROJECT_BINARY_DIR}/third_party_build/${name}")
  if(NOT EXISTS "${source_dir}/CMakeLists.txt")
    message(FATAL_ERROR "No ${name} sources in ${source_dir}. "
                        "Run scripts/setup, or point ${arg_SOURCE_VARIABLE} at an unpacked tree.")
  endif()
  list(TRANSFORM arg_ARCHIVES PREPEND "${binary_dir}/")
  list(TRANSFORM arg_INCLUDES PREPEND "${source_dir}/")
  list(TRANSFORM arg_PATCHES PREPEND "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/")
  set(patch_command "")
  foreach(patch IN LISTS arg_PATCHES)
    list(APPEND patch_command COMMAND ${CMAKE_COMMAND} -DPATCH=${patch} -DTREE=${source_dir}
         -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/apply_patch.cmake")
  endforeach()
  list(POP_FRONT patch_command)  # ExternalProject puts the first command after PATCH_COMMAND.
  ExternalProject_Add(${name}_build
    PREFIX "${binary_dir}-steps"
    SOURCE_DIR "${source_dir}"
    BINARY_DIR "${binary_dir}"
    PATCH_COMMAND ${patch_command}
    CMAKE_ARGS -Wno-dev -Wno-deprecated -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
               -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
               "-DCMAKE_C_FLAGS=-ffp-contract=off -ffile-prefix-map=${source_dir}=${name}"
               ${arg_OPTIONS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target ${arg_TARGETS}
    BUILD_BYPRODUCTS ${arg_ARCHIVES}
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  if(arg_PATCHES)
    ExternalProject_Add_StepDependencies(${name}_build patch ${arg_PATCHES}
                                         "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/apply_patch.cmake")
  endif()

  add_library(${name} INTERFACE)
  add_library(third_party::${name} ALIAS ${name})
  add_dependencies(${name} ${name}_build)
  target_include_directories(${name} SYSTEM INTERFACE ${arg_INCLUDES} "${binary_dir}/include")
  target_link_libraries(${name} INTERFACE ${arg_ARCHIVES})
endfunction()

# Offers an archive installed on this machine as the target third_party::<name>.
function(tarnwick_find_archive name archive)
  find_library(TARNWICK_${name}_ARCHIVE ${archive} PATH_SUFFIXES ${name} REQUIRED)
  add_library(third_party::${name} STATIC IMPORTED)
  set_target_properties(third_party::${name} PROPERTIES
    IMPORTED_LOCATION "${TARNWICK_${name}_ARCHIVE}"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

# src/ holds the private headers that the KINSOL and CVODE adapters need.
tarnwick_build_dependency(sundials
  SOURCE_VARIABLE TARNWICK_SUNDIALS_SOURCE_DIR
  PATCHES sundials-allocation-failures.patch
  OPTIONS -DBUILD_ARKODE=OFF -DBUILD_CVODES=OFF -DBUILD_IDA=OFF -DBUILD_IDAS=OFF
          -DEXAMPLES_ENABLE_C=OFF -DEXAMPLES_INSTALL=OFF
  TARGETS sundials_kinsol_static sundials_cvode_static
  ARCHIVES src/kinsol/libsundials_kinsol.a src/cvode/libsundials_cvode.a
  INCLUDES include src src/sundials)

tarnwick_build_dependency(cminpack
  SOURCE_VARIABLE TARNWICK_CMINPACK_SOURCE_DIR
  OPTIONS -DUSE_BLAS=OFF
  TARGETS cminpack
  ARCHIVES libcminpack_s.a
  INCLUDES .)

tarnwick_find_archive(blas libblas.a)
tarnwick_find_archive(lapack liblapack_pic.a third_party::blas)
tarnwick_find_archive(zlib libz.a)
tarnwick_find_archive(minizip libminizip.a third_party::zlib)
tarnwick_find_archive(pugixml libpugixml.a)
