// Creation of a record for a function that reports a lack of memory by its result.
#pragma once

#include <concepts>
#include <memory>
#include <new>

namespace tarnwick {

// A default record after `fill` has completed it. Null, with nothing kept, when memory runs out.
template <class Record, std::invocable<Record&> Fill>
std::unique_ptr<Record> new_record(const Fill& fill) {
  try {
    auto record = std::make_unique<Record>();
    fill(*record);
    return record;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace tarnwick
