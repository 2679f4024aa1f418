# Language level, warnings and code generation shared by every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wmissing-declarations
  -Wnon-virtual-dtor -Wold-style-cast -Wno-missing-field-initializers -Werror
  # No fused multiply-add: results must not depend on the compiler or the processor.
  -ffp-contract=off
  # The unit binds its own symbols internally, so calls between them may be inlined.
  -fno-semantic-interposition
  # A unique symbol would pin the shared object in memory after dlclose.
  $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>
  # Functions with fixed names have C linkage, and some of them return C++ records by value.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-return-type-c-linkage>
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")

set(TARNWICK_SANITIZERS "" CACHE STRING "Value of -fsanitize=, empty for none")
if(TARNWICK_SANITIZERS)
  add_compile_options(-fsanitize=${TARNWICK_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TARNWICK_SANITIZERS})
endif()

# Headers are named from one of two roots: "rte/support/log.h", "tables/tblAccess.h".
include_directories(${PROJECT_SOURCE_DIR}/RuntimeLibrary/src ${PROJECT_SOURCE_DIR})

# Declares a library whose code goes into Tarnwick.so. Tests and tools link the archive and get only
# what they use; the shared object takes the object files of all TARNWICK_UNIT_LIBRARIES.
function(tarnwick_add_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TARNWICK_UNIT_LIBRARIES ${name})
endfunction()
