// The sizing of one tank, written a second time and solved by bisection, without the unit's code.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace tarnwick::test {

// Results by name. `given` supplies the tank's parameters and the properties of its hydrogen and of
// the air, by their names within the tank. The tank must be a cylinder, not a sphere.
std::map<std::string, double> reference_results(
    const std::string& tank, const std::function<double(const std::string&)>& given);

}  // namespace tarnwick::test
