// A matrix from a file that is read element by element, and so needs no grid.
#pragma once

#include "tables/CorvaneTable.h"

namespace tarnwick::corvane {

class DataTable final : public CorvaneTable {
 public:
  DataTable(const char* label, const char* table_name, const char* file_name)
      : CorvaneTable(1, Interpolation::Akima, {},
                     {TableType::FromFile, label, table_name, file_name}) {
    isDataTable = true;
  }
};

}  // namespace tarnwick::corvane
