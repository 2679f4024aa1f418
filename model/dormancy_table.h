// A tank's external objects: a workbook from the resource directory, and the table of unit dormancy
// over pressure and density that is made from it. The instance's `ext_objs` own them.
//
// The functions are in the order of their use. The libraries behind them fail through
// ModelicaError, which leaves every slot either empty or with a live object.
#pragma once

#include "model/tank.h"

namespace tarnwick::model {

void locate_workbook(const Tank& tank);
void replace_workbook(const Tank& tank);  // Does not open the file yet.
void read_table_size(const Tank& tank);
void copy_table_size(const Tank& tank);
void replace_table(const Tank& tank);
void look_up_unit_dormancies(const Tank& tank);

// Warns, naming the tank and the table's range, where the tank reads its table outside that range.
// The table then continues the line through its last two points, which may lie far from the
// hydrogen's dormancy.
void warn_of_reading_outside_table(const Tank& tank);

// Fails an assertion if the table has no rows.
void assert_table_has_data(const Tank& tank);

// Each empties the slot, and does nothing if it is empty already.
void destroy_workbook(const Tank& tank);
void destroy_table(const Tank& tank);

}  // namespace tarnwick::model
