#include "tables/matio_library.h"

#include <dlfcn.h>

#include "tables/report.h"
#include "tables/text.h"

namespace tarnwick::corvane {

std::optional<Matio> load_matio(const char* library) {
  // The loader serializes concurrent calls. The library is never unloaded, so that it is loaded
  // only once however often the unit is.
  void* const handle = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  const auto find = [handle]<class Function>(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
  };
  Matio matio{};
  const bool complete = handle != nullptr && find(matio.open, "Mat_Open") &&
                        find(matio.close, "Mat_Close") &&
                        find(matio.read_info, "Mat_VarReadInfo") &&
                        find(matio.get_struct_field, "Mat_VarGetStructField") &&
                        find(matio.read_data_linear, "Mat_VarReadDataLinear") &&
                        find(matio.free_variable, "Mat_VarFree");
  if (!complete) errorMsg("TableMatFile:: Unable to load matio: %s\n", text_or_empty(dlerror()));
  if (handle != nullptr) dlclose(handle);
  return complete ? std::optional(matio) : std::nullopt;
}

}  // namespace tarnwick::corvane
