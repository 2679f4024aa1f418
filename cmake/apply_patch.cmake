# Applies the patch PATCH to the source tree TREE, once: a tree that has it already stays as it is.
# cmake -DPATCH=<file> -DTREE=<directory> -P apply_patch.cmake
execute_process(
  COMMAND patch --reverse --dry-run --force --silent --strip=1 --directory=${TREE} --input=${PATCH}
  RESULT_VARIABLE not_applied OUTPUT_QUIET ERROR_QUIET)
if(not_applied)
  execute_process(
    COMMAND patch --forward --silent --strip=1 --directory=${TREE} --input=${PATCH}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${PATCH} does not apply to ${TREE}.")
  endif()
endif()
