// The two routines that the statically linked LAPACK expects from its surroundings. Both are
// hidden, so a host's own LAPACK and ours never call each other's.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

extern "C" {

[[gnu::visibility("hidden")]] void xerbla_(const char* routine, const int* argument,
                                           std::size_t routine_length);
// NOLINTNEXTLINE(bugprone-reserved-identifier): the Fortran compiler chose the name.
[[gnu::visibility("hidden")]] void _gfortran_concat_string(std::size_t length, char* result,
                                                           std::size_t first_length,
                                                           const char* first,
                                                           std::size_t second_length,
                                                           const char* second);

// LAPACK's own handler stops the process. This one reports, and the routine returns its error code.
void xerbla_(const char* routine, const int* argument, std::size_t routine_length) {
  std::string_view name(routine, routine_length);
  name = name.substr(0, name.find(' '));
  std::fprintf(stderr, "LAPACK routine %.*s was called with an illegal value in argument %d\n",
               static_cast<int>(name.size()), name.data(), *argument);
}

// Joins two strings, cut or padded with blanks to `length`.
void _gfortran_concat_string(std::size_t length, char* result, std::size_t first_length,
                             const char* first, std::size_t second_length, const char* second) {
  first_length = std::min(first_length, length);
  second_length = std::min(second_length, length - first_length);
  char* end = std::copy_n(first, first_length, result);
  end = std::copy_n(second, second_length, end);
  std::fill(end, result + length, ' ');
}

}  // extern "C"
