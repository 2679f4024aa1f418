// What the model description and the documentation page say of a variable.
#pragma once

#include <optional>
#include <string>

#include "model/variable.h"

namespace tarnwick::model {

// The limits of a parameter, such as "above 0 m3", or "" if it has none.
std::string limits_of(const Variable& variable);

// The variable's description, its limits included. Given a tank, as it reads in that tank.
std::string description_of(const Variable& variable, std::optional<TankId> tank = std::nullopt);

}  // namespace tarnwick::model
