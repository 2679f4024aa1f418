// Ownership of objects that are released by a function instead of a destructor.
#pragma once

#include <cstdio>
#include <memory>

namespace tarnwick {

template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* object) const {
    Release(object);
  }
};

// For example Handle<rte_log_t, rte_log_delete>. T may be incomplete.
template <class T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

inline void close_file(std::FILE* file) { std::fclose(file); }
using File = Handle<std::FILE, close_file>;

}  // namespace tarnwick
