// Releases what the unit's private copy of the C++ runtime holds when the unit is unloaded.
//
// libstdc++ allocates a pool for exceptions when it is loaded and never frees it, which would cost
// an importer 73 KB for every run. This file must not be linked where libstdc++ is shared.

// NOLINTBEGIN(bugprone-reserved-identifier): libstdc++ defines this, but no header declares it.
namespace __gnu_cxx {
void __freeres() noexcept;
}
// NOLINTEND(bugprone-reserved-identifier)

namespace tarnwick {
namespace {

// The lowest priority open to programs, so that this finalizer runs after the others.
constexpr int kLastFinalizer = 101;

[[gnu::destructor(kLastFinalizer)]] void release_cxx_runtime() { __gnu_cxx::__freeres(); }

}  // namespace
}  // namespace tarnwick
