// The table library as model code sees it: flat functions on opaque handles.
//
// A table is a matrix whose first column holds the grid of u1. In two and three dimensions the
// first row holds the grid of u2, and in three the corner of each slice holds its u3. Indices count
// from 1 and are clamped to the table.
//
// A file is read at the first access. A null handle or a table that cannot be loaded is reported
// through ModelicaError; should that return, the result is 0 (-1 for a row or column number). A
// function named for one dimension needs a handle of that dimension, and a handle serves one thread
// at a time.
#pragma once

extern "C" {

// Interpolation: 1 linear, 2 Akima, 3 constant segments, 4 Fritsch-Butland, 5 Steffen, 6 modified
// Akima; two dimensions have only the first three.
// Extrapolation: 1 hold the last point, 2 continue the last two points, 3 periodic, 4 none.
// Table type: 1 and 3 copy `data` (row-major), 2 and 4 read `tableName` from `fileName`.
// `sizes` is {rows, columns}, in three dimensions {slices, rows, columns}; file tables ignore it.
// A code that is out of range is reported through ModelicaError. The result is null only when
// memory runs out.
void* CorvaneTable1dCreate(int interpType, int extrapLwr, int extrapUpr, int tableType,
                           const char* descriptor, const char* tableName, const char* fileName,
                           const double* data, const int* sizes);
void* CorvaneTable2dCreate(int interpType, int extrapLwr, int extrapUpr, int extrapLwr2,
                           int extrapUpr2, int tableType, const char* descriptor,
                           const char* tableName, const char* fileName, const double* data,
                           const int* sizes);
void* CorvaneTable3dCreate(int interpType, int interpType3, int extrapLwr, int extrapUpr,
                           int extrapLwr2, int extrapUpr2, int extrapLwr3, int extrapUpr3,
                           int tableType, const char* descriptor, const char* tableName,
                           const char* fileName, const double* data, const int* sizes);
// A matrix from a file that is not interpolated and so needs no grid.
void* DataTableCreate(const char* descriptor, const char* tableName, const char* fileName);

// Each of these destroys a table of any kind and ignores null.
void CorvaneTableClose(void* table);
void CorvaneTable1dClose(void* table);
void CorvaneTable2dClose(void* table);
void CorvaneTable3dClose(void* table);

// Give data to a table that has none yet, and return whether it has some afterwards. Here `sizes`
// is {rows, columns}, in three dimensions {rows, columns, slices}.
int CorvaneTableLoadArray(void* table, const double* data, const int* sizes);
int CorvaneTableLoadMemory(void* table, const double* data, const int* sizes);
int CorvaneTableLoadFile(void* table, const char* tableName, const char* fileName);

int CorvaneTableGetStatus(void* table);
const char* CorvaneTableGetDescriptor(void* table);

// Writes the first `n` of {SizeU1, SizeU2, SizeU3}.
void CorvaneTableSize(void* table, int n, int* sizes);
int CorvaneTableSizeU1(void* table);
int CorvaneTableSizeU2(void* table);
int CorvaneTableSizeU3(void* table);
int CorvaneTableSizeY(void* table);

double CorvaneTableGetU1(void* table, int i);
double CorvaneTableGetU2(void* table, int j);
double CorvaneTableGetY(void* table, int i, int j);
// The matrix column with the largest value at the i-th u1, and the matrix row with the largest
// value at the j-th u2. The last of equal values wins.
int CorvaneTableMaxRowY(void* table, int i);
int CorvaneTableMaxColY(void* table, int j);
// The u1 at which the increasing matrix column `icol`, interpolated linearly, has the value `y`.
double CorvaneTableFindU1(void* table, int icol, double y);
// -1 below the grid, 1 above it, otherwise 0.
int CorvaneTableCheckScopeU1(void* table, double u);
int CorvaneTableCheckScopeU2(void* table, double u);

// The same for slice `k` of a three-dimensional table.
double CorvaneTable3GetU1(void* table, int i, int k);
double CorvaneTable3GetU2(void* table, int j, int k);
double CorvaneTable3GetY(void* table, int i, int j, int k);
int CorvaneTable3MaxRowY(void* table, int i, int k);
int CorvaneTable3MaxColY(void* table, int j, int k);
double CorvaneTable3FindU1(void* table, int icol, int k, double y);
int CorvaneTable3CheckScopeU1(void* table, int k, double u);
int CorvaneTable3CheckScopeU2(void* table, int k, double u);
int CorvaneTable3CheckScopeU3(void* table, double u);

// The value, and its total derivatives for inputs that change at the rates `du` and `ddu`. `icol`
// is a matrix column, from 2 on.
double CorvaneTableInterp1(void* table, int icol, double u);
double CorvaneTableInterp1Der(void* table, int icol, double u, double du);
double CorvaneTableInterp1DerDer(void* table, int icol, double u, double du, double ddu);
double CorvaneTableInterp2(void* table, double u1, double u2);
double CorvaneTableInterp2Der(void* table, double u1, double u2, double du1, double du2);
double CorvaneTableInterp2DerDer(void* table, double u1, double u2, double du1, double du2,
                                 double ddu1, double ddu2);
double CorvaneTableInterp3(void* table, double u1, double u2, double u3);
double CorvaneTableInterp3Der(void* table, double u1, double u2, double u3, double du1, double du2,
                              double du3);

// Matrix elements, grids included. `out` is row-major.
double DataTableGetValue(void* table, int i, int j);
void DataTableGetValues(void* table, int rows, int cols, double* out);

}  // extern "C"
