# Tarnwick.so, the library that importers load. Include this after every tarnwick_add_library.

get_property(unit_libraries GLOBAL PROPERTY TARNWICK_UNIT_LIBRARIES)
set(unit_exports "${CMAKE_CURRENT_LIST_DIR}/exports.map")

# Our own code comes in as object files, because --exclude-libs hides whatever comes from an
# archive. Linking the libraries as well only brings in what they depend on.
list(TRANSFORM unit_libraries REPLACE ".+" "$<TARGET_OBJECTS:\\0>" OUTPUT_VARIABLE unit_objects)
add_library(Tarnwick MODULE ${unit_objects})
target_link_libraries(Tarnwick PRIVATE ${unit_libraries})
set_target_properties(Tarnwick PROPERTIES
  PREFIX ""
  LINKER_LANGUAGE CXX
  LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fmu/binaries/linux64"
  LINK_DEPENDS "${unit_exports}")
target_link_options(Tarnwick PRIVATE
  "LINKER:--exclude-libs,ALL" "LINKER:-Bsymbolic" "LINKER:--version-script=${unit_exports}")

# A sanitized unit shares the C++ and sanitizer runtimes with the program that loads it. Any other
# needs nothing but glibc.
if(NOT TARNWICK_SANITIZERS)
  target_sources(Tarnwick PRIVATE "${PROJECT_SOURCE_DIR}/model/unload.cpp")
  target_link_options(Tarnwick PRIVATE -static-libstdc++ -static-libgcc "LINKER:-z,defs")
  # The parts of libstdc++ that the unit never calls would ask for a newer glibc than the rest.
  target_link_options(Tarnwick PRIVATE "LINKER:--gc-sections")
endif()
