// What the heat leak costs. A closed tank first lies dormant while its pressure rises to the
// maximum; from then on it vents what evaporates.
#pragma once

#include "model/tank.h"

namespace tarnwick::model {

void evaluate_boil_off_rate(const Tank& tank);
void evaluate_dormancy(const Tank& tank);  // t_dormancy and t_boilOff.
void evaluate_boil_off_mass(const Tank& tank);
void evaluate_gravimetric_ratio(const Tank& tank);

}  // namespace tarnwick::model
