// The flat interface through which model code reads spreadsheet workbooks (.xlsx).
#pragma once

// A `path` names the data in one of three forms:
//
//   Sheet1!A1:C5     a cell or a rectangle of cells; '$' signs are ignored
//   @unitDormancy    a defined name of the workbook
//   Sheet1.pressure  the block to the right of that text in column A
//
// Arrays are row-major. With a null handle, a workbook that does not load or a path that names
// nothing, a function gives zeros, the shape {1, 1} or the empty string. A file that cannot be
// opened or parsed is reported through ModelicaError; all else goes to ModelicaMessage, and only
// when the workbook is verbose. A handle serves one thread at a time; handles of files with the
// same bytes share what was read of them, on any threads.
extern "C" {

// Opens nothing: the file is read by the first function that needs it.
void* xlsxAccessCreate(const char* fileName, int verbose);
void xlsxAccessDestroy(void* handle);

int xlsxAccessVariableExists(void* handle, const char* path);
double xlsxAccessGetDouble(void* handle, const char* path);
int xlsxAccessGetInteger(void* handle, const char* path);
// At most 511 bytes, in one process-wide buffer that the next call overwrites.
const char* xlsxAccessGetString(void* handle, const char* path);

// Writes {rows, columns}.
void xlsxAccessArrayShape(void* handle, const char* path, int* shape);
void xlsxAccessGetArray(void* handle, const char* path, int n, double* out);
void xlsxAccessGetArray2(void* handle, const char* path, int rows, int cols, double* out);

// A one-dimensional table: the first column times s1, the other columns times s2.
void xlsxAccessCombiTableArray(void* handle, const char* path, double s1, double s2, int rows,
                               int cols, double* out);
// A two-dimensional table: the corner as it is, the rest of the first row times s1, the rest of the
// first column times s2 and all other values times s3.
void xlsxAccessCombiTableArray2(void* handle, const char* path, double s1, double s2, double s3,
                                int rows, int cols, double* out);

// The same two tables as text files in the "#1" format. They return 1 when the file was written.
int xlsxAccessCombiTableFile(void* handle, const char* path, const char* tableName,
                             const char* fileName, double s1, double s2);
int xlsxAccessCombiTableFile2(void* handle, const char* path, const char* tableName,
                              const char* fileName, double s1, double s2, double s3);

// The library is read-only: these load the workbook and write nothing. The last two return 0.
void xlsxAccessPutDouble(void* handle, const char* path, double value);
void xlsxAccessPutInteger(void* handle, const char* path, int value);
void xlsxAccessPutArray(void* handle, const char* path, int n, const double* values);
void xlsxAccessPutArray2(void* handle, const char* path, int rows, int cols, const double* values);
int xlsxAccessSaveFile(void* handle);
int xlsxAccessSaveAsFile(void* handle, const char* fileName);

}  // extern "C"
