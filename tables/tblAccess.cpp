#include "tables/tblAccess.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>

#include "tables/CorvaneTable1D.h"
#include "tables/CorvaneTable2D.h"
#include "tables/CorvaneTable3D.h"
#include "tables/DataTable.h"
#include "tables/report.h"

namespace tarnwick::corvane {
namespace {

constexpr char kUnknownDescriptor[] = "Unknown";

// Modelica numbers its enumerations from 1.
template <class Code>
Code from_modelica(int code) {
  return static_cast<Code>(code > INT_MIN ? code - 1 : code);
}

Interpolation method(int code) { return from_modelica<Interpolation>(code); }

AxisExtrapolation sides(int lower, int upper) {
  return {from_modelica<Extrapolation>(lower), from_modelica<Extrapolation>(upper)};
}

Shape matrix_shape(const int* sizes) {
  return sizes != nullptr ? Shape{sizes[0], sizes[1]} : Shape{};
}

// A handle always points to the base of its table.
CorvaneTable* table_of(void* handle) { return static_cast<CorvaneTable*>(handle); }

template <class Kind, class... Arguments>
CorvaneTable* create(const Arguments&... arguments) {
  try {
    return new Kind(arguments...);
  } catch (const std::bad_alloc&) {
    abortMsg("Not enough memory available to create a table.\n");
    return nullptr;
  }
}

bool is_usable(void* handle) { return handle != nullptr && table_of(handle)->delayLoad(); }

// The table, loaded now if need be; null after the fatal error in the name of `function`.
template <class Kind = CorvaneTable>
Kind* loaded_table(void* handle, const char* function) {
  if (is_usable(handle)) return static_cast<Kind*>(table_of(handle));
  abortMsg("%s : '%s' table is not loaded properly.\n", function,
           handle != nullptr ? table_of(handle)->getDescriptor() : kUnknownDescriptor);
  return nullptr;
}

const CorvaneTable* loaded_slice(void* handle, int k, const char* function) {
  const auto* stack = loaded_table<CorvaneTable3D>(handle, function);
  return stack != nullptr ? &stack->slice(k) : nullptr;
}

}  // namespace
}  // namespace tarnwick::corvane

using namespace tarnwick::corvane;

void* CorvaneTable1dCreate(int interpType, int extrapLwr, int extrapUpr, int tableType,
                           const char* descriptor, const char* tableName, const char* fileName,
                           const double* data, const int* sizes) {
  return create<CorvaneTable1D>(method(interpType), sides(extrapLwr, extrapUpr),
                                TableSource{TableType{tableType}, descriptor, tableName, fileName,
                                            data, matrix_shape(sizes)});
}

void* CorvaneTable2dCreate(int interpType, int extrapLwr, int extrapUpr, int extrapLwr2,
                           int extrapUpr2, int tableType, const char* descriptor,
                           const char* tableName, const char* fileName, const double* data,
                           const int* sizes) {
  return create<CorvaneTable2D>(method(interpType), sides(extrapLwr, extrapUpr),
                                sides(extrapLwr2, extrapUpr2),
                                TableSource{TableType{tableType}, descriptor, tableName, fileName,
                                            data, matrix_shape(sizes)});
}

void* CorvaneTable3dCreate(int interpType, int interpType3, int extrapLwr, int extrapUpr,
                           int extrapLwr2, int extrapUpr2, int extrapLwr3, int extrapUpr3,
                           int tableType, const char* descriptor, const char* tableName,
                           const char* fileName, const double* data, const int* sizes) {
  const Shape shape = sizes != nullptr ? Shape{sizes[1], sizes[2], sizes[0]} : Shape{};
  return create<CorvaneTable3D>(
      method(interpType), method(interpType3), sides(extrapLwr, extrapUpr),
      sides(extrapLwr2, extrapUpr2), sides(extrapLwr3, extrapUpr3),
      TableSource{TableType{tableType}, descriptor, tableName, fileName, data, shape});
}

void* DataTableCreate(const char* descriptor, const char* tableName, const char* fileName) {
  return create<DataTable>(descriptor, tableName, fileName);
}

void CorvaneTableClose(void* table) { delete table_of(table); }
void CorvaneTable1dClose(void* table) { CorvaneTableClose(table); }
void CorvaneTable2dClose(void* table) { CorvaneTableClose(table); }
void CorvaneTable3dClose(void* table) { CorvaneTableClose(table); }

int CorvaneTableLoadArray(void* table, const double* data, const int* sizes) {
  if (table == nullptr) return 0;
  Shape shape = matrix_shape(sizes);
  if (sizes != nullptr && table_of(table)->inputs() == 3) shape.slices = sizes[2];
  return table_of(table)->loadArray(data, shape);
}

int CorvaneTableLoadMemory(void* table, const double* data, const int* sizes) {
  return CorvaneTableLoadArray(table, data, sizes);
}

int CorvaneTableLoadFile(void* table, const char* tableName, const char* fileName) {
  return table != nullptr && table_of(table)->loadFile(tableName, fileName);
}

int CorvaneTableGetStatus(void* table) {
  if (is_usable(table)) return 1;
  abortMsg("CorvaneTableGetStatus : table is not loaded properly.\n");
  return 0;
}

const char* CorvaneTableGetDescriptor(void* table) {
  if (is_usable(table)) return table_of(table)->getDescriptor();
  abortMsg("CorvaneTableGetTableDescriptor : table is not loaded properly.\n");
  return kUnknownDescriptor;
}

void CorvaneTableSize(void* table, int n, int* sizes) {
  const auto* loaded = loaded_table(table, __func__);
  if (loaded == nullptr) {
    std::fill_n(sizes, n, 0);
    return;
  }
  const std::array all = {loaded->sizeU1(), loaded->sizeU2(), loaded->sizeU3()};
  std::copy_n(all.begin(), std::clamp<int>(n, 0, all.size()), sizes);
}

int CorvaneTableSizeU1(void* table) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->sizeU1() : 0;
}

int CorvaneTableSizeU2(void* table) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->sizeU2() : 0;
}

int CorvaneTableSizeU3(void* table) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->sizeU3() : 0;
}

int CorvaneTableSizeY(void* table) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->sizeY() : 0;
}

double CorvaneTableGetU1(void* table, int i) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->get_u1(i) : 0;
}

double CorvaneTableGetU2(void* table, int j) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->get_u2(j) : 0;
}

double CorvaneTableGetY(void* table, int i, int j) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->get_y(i, j) : 0;
}

int CorvaneTableMaxRowY(void* table, int i) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->maxRowY(i) : -1;
}

int CorvaneTableMaxColY(void* table, int j) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->maxColumnY(j) : -1;
}

double CorvaneTableFindU1(void* table, int icol, double y) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->find_u1(icol, y) : 0;
}

int CorvaneTableCheckScopeU1(void* table, double u) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->checkScopeU1(u) : 0;
}

int CorvaneTableCheckScopeU2(void* table, double u) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->checkScopeU2(u) : 0;
}

double CorvaneTable3GetU1(void* table, int i, int k) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->get_u1(i) : 0;
}

double CorvaneTable3GetU2(void* table, int j, int k) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->get_u2(j) : 0;
}

double CorvaneTable3GetY(void* table, int i, int j, int k) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->get_y(i, j) : 0;
}

int CorvaneTable3MaxRowY(void* table, int i, int k) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->maxRowY(i) : -1;
}

int CorvaneTable3MaxColY(void* table, int j, int k) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->maxColumnY(j) : -1;
}

double CorvaneTable3FindU1(void* table, int icol, int k, double y) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->find_u1(icol, y) : 0;
}

int CorvaneTable3CheckScopeU1(void* table, int k, double u) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->checkScopeU1(u) : 0;
}

int CorvaneTable3CheckScopeU2(void* table, int k, double u) {
  const auto* slice = loaded_slice(table, k, __func__);
  return slice != nullptr ? slice->checkScopeU2(u) : 0;
}

int CorvaneTable3CheckScopeU3(void* table, double u) {
  const auto* loaded = loaded_table<CorvaneTable3D>(table, __func__);
  return loaded != nullptr ? loaded->checkScopeU3(u) : 0;
}

double CorvaneTableInterp1(void* table, int icol, double u) {
  auto* loaded = loaded_table<CorvaneTable1D>(table, __func__);
  return loaded != nullptr ? loaded->interp(icol, u) : 0;
}

double CorvaneTableInterp1Der(void* table, int icol, double u, double du) {
  auto* loaded = loaded_table<CorvaneTable1D>(table, __func__);
  return loaded != nullptr ? loaded->interpDer(icol, u, du) : 0;
}

double CorvaneTableInterp1DerDer(void* table, int icol, double u, double du, double ddu) {
  auto* loaded = loaded_table<CorvaneTable1D>(table, __func__);
  return loaded != nullptr ? loaded->interpDerDer(icol, u, du, ddu) : 0;
}

double CorvaneTableInterp2(void* table, double u1, double u2) {
  auto* loaded = loaded_table<CorvaneTable2D>(table, __func__);
  return loaded != nullptr ? loaded->interp(u1, u2) : 0;
}

double CorvaneTableInterp2Der(void* table, double u1, double u2, double du1, double du2) {
  auto* loaded = loaded_table<CorvaneTable2D>(table, __func__);
  return loaded != nullptr ? loaded->interpDer(u1, u2, du1, du2) : 0;
}

double CorvaneTableInterp2DerDer(void* table, double u1, double u2, double du1, double du2,
                                 double ddu1, double ddu2) {
  auto* loaded = loaded_table<CorvaneTable2D>(table, __func__);
  return loaded != nullptr ? loaded->interpDerDer(u1, u2, du1, du2, ddu1, ddu2) : 0;
}

double CorvaneTableInterp3(void* table, double u1, double u2, double u3) {
  auto* loaded = loaded_table<CorvaneTable3D>(table, __func__);
  return loaded != nullptr ? loaded->interp(u1, u2, u3) : 0;
}

double CorvaneTableInterp3Der(void* table, double u1, double u2, double u3, double du1, double du2,
                              double du3) {
  auto* loaded = loaded_table<CorvaneTable3D>(table, __func__);
  return loaded != nullptr ? loaded->interpDer(u1, u2, u3, du1, du2, du3) : 0;
}

double DataTableGetValue(void* table, int i, int j) {
  const auto* loaded = loaded_table(table, __func__);
  return loaded != nullptr ? loaded->get_value(i, j) : 0;
}

void DataTableGetValues(void* table, int rows, int cols, double* out) {
  const auto* loaded = loaded_table(table, __func__);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) *out++ = loaded != nullptr ? loaded->get_value(i + 1, j + 1) : 0;
  }
}
