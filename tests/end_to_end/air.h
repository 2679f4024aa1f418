// The thermal conductivity of dry air at low pressure, estimated as the unit's model describes it
// but from the published correlations themselves, without the unit's code.
#pragma once

namespace tarnwick::test {

// W/(m K), at T in K, for air of 23.2 % oxygen, 75.5 % nitrogen and 1.3 % argon by mass.
double dry_air_conductivity(double T);

}  // namespace tarnwick::test
