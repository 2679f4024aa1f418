/*
 * Wraps XlsxWorkbook in plain C functions whose handle is a pointer to the workbook.
 * xlsxAccessCreate makes it and xlsxAccessDestroy frees it; in between, the functions pass the
 * handle through loaded, which reads the file when first needed and gives null on failure. They
 * then hand the request on or give a default result. The banner flag and the string buffer are
 * shared by all handles of the process.
 */
#include "xlsx/xlsxAccess.h"

#include <array>
#include <atomic>
#include <memory>

#include "tables/report.h"
#include "xlsx/XlsxWorkbook.h"

namespace tarnwick::xlsx {
namespace {

// Atomic so that, of several threads creating handles at once, one alone finds it clear in
// offer_banner.
constinit std::atomic_flag banner_offered;
constinit std::array<char, 512> value{};  // The result of xlsxAccessGetString.

// Only the first workbook of the process can show the banner, and only if it is verbose.
void offer_banner(const XlsxWorkbook& workbook) {
  if (banner_offered.test_and_set()) return;
  const corvane::Version& version = corvane::kVersion;
  workbook.reporter().noteMsg("Ferrix.XLSX v%d.%d.%d, read-only workbook access\n", version.major,
                              version.minor, version.patch);
}

// The workbook behind a handle, or null when there is none or it does not load.
const XlsxWorkbook* loaded(void* handle) {
  // The cast is unchecked, so the handle must come from xlsxAccessCreate and not have been
  // destroyed yet.
  auto* workbook = static_cast<XlsxWorkbook*>(handle);
  return workbook != nullptr && workbook->delayLoad() ? workbook : nullptr;
}

void read_table(void* handle, const char* path, const XlsxScaling& scaling, const XlsxArray& out) {
  if (const XlsxWorkbook* workbook = loaded(handle)) workbook->combiTableArray(path, scaling, out);
}

bool write_table(void* handle, const char* path, const char* table_name, const char* file_name,
                 const XlsxScaling& scaling) {
  const XlsxWorkbook* workbook = loaded(handle);
  // The table name becomes a std::string on its way to combiTableFile, which a null pointer must
  // not. A null path needs no test here, as the workbook's find turns it into an empty route.
  return workbook != nullptr && table_name != nullptr && file_name != nullptr &&
         workbook->combiTableFile(path, table_name, file_name, scaling);
}

void refuse_put(void* handle) {
  // The load comes first, so a file that cannot be read shows up here as it does in the reading
  // functions.
  if (const XlsxWorkbook* workbook = loaded(handle)) {
    workbook->reporter().errorMsg("XlsxAccess :: PUT functions not yet supported!\n");
  }
}

}  // namespace
}  // namespace tarnwick::xlsx

using namespace tarnwick::xlsx;

void* xlsxAccessCreate(const char* fileName, int verbose) {
  // The unique_ptr frees the workbook if the banner throws. After release the caller owns it,
  // until xlsxAccessDestroy.
  auto workbook = std::make_unique<XlsxWorkbook>(fileName, verbose);
  offer_banner(*workbook);
  return workbook.release();
}

void xlsxAccessDestroy(void* handle) { delete static_cast<XlsxWorkbook*>(handle); }

int xlsxAccessVariableExists(void* handle, const char* path) {
  const XlsxWorkbook* workbook = loaded(handle);
  return workbook != nullptr && workbook->variableExists(path);
}

double xlsxAccessGetDouble(void* handle, const char* path) {
  const XlsxWorkbook* workbook = loaded(handle);
  return workbook != nullptr ? workbook->getDouble(path) : 0;
}

int xlsxAccessGetInteger(void* handle, const char* path) {
  const XlsxWorkbook* workbook = loaded(handle);
  return workbook != nullptr ? workbook->getInteger(path) : 0;
}

const char* xlsxAccessGetString(void* handle, const char* path) {
  const XlsxWorkbook* workbook = loaded(handle);
  const std::string_view text = workbook != nullptr ? workbook->getString(path) : "";
  // copy returns how many bytes it took, which is where the terminator goes: 3 for a text of 3
  // bytes, and 511, the last place of the buffer, for one of 600.
  value[text.copy(value.data(), value.size() - 1)] = '\0';
  return value.data();
}

void xlsxAccessArrayShape(void* handle, const char* path, int* shape) {
  shape[0] = shape[1] = 1;  // Also when loading unwinds.
  if (const XlsxWorkbook* workbook = loaded(handle)) {
    const XlsxShape found = workbook->getArrayShape(path);
    shape[0] = found.rows;
    shape[1] = found.cols;
  }
}

void xlsxAccessGetArray(void* handle, const char* path, int n, double* out) {
  // Made before the load, because the promised zeros must be in place even if loading fails, and
  // nothing else in this function writes them. Passing array.values picks the overload for a plain
  // span, so the sheet sees n values and not the shape {1, n}.
  const XlsxArray array({1, n}, out);
  if (const XlsxWorkbook* workbook = loaded(handle)) workbook->getArray(path, array.values);
}

void xlsxAccessGetArray2(void* handle, const char* path, int rows, int cols, double* out) {
  const XlsxArray array({rows, cols}, out);
  if (const XlsxWorkbook* workbook = loaded(handle)) workbook->getArray(path, array);
}

void xlsxAccessCombiTableArray(void* handle, const char* path, double s1, double s2, int rows,
                               int cols, double* out) {
  read_table(handle, path, XlsxScaling::table_1d(s1, s2), XlsxArray({rows, cols}, out));
}

void xlsxAccessCombiTableArray2(void* handle, const char* path, double s1, double s2, double s3,
                                int rows, int cols, double* out) {
  // The scaling also tells the sheet that the table has two dimensions, and so that a corner
  // without a number is no mismatch.
  read_table(handle, path, XlsxScaling::table_2d(s1, s2, s3), XlsxArray({rows, cols}, out));
}

int xlsxAccessCombiTableFile(void* handle, const char* path, const char* tableName,
                             const char* fileName, double s1, double s2) {
  return write_table(handle, path, tableName, fileName, XlsxScaling::table_1d(s1, s2));
}

int xlsxAccessCombiTableFile2(void* handle, const char* path, const char* tableName,
                              const char* fileName, double s1, double s2, double s3) {
  return write_table(handle, path, tableName, fileName, XlsxScaling::table_2d(s1, s2, s3));
}

void xlsxAccessPutDouble(void* handle, const char* /*path*/, double /*value*/) {
  refuse_put(handle);
}

void xlsxAccessPutInteger(void* handle, const char* /*path*/, int /*value*/) { refuse_put(handle); }

void xlsxAccessPutArray(void* handle, const char* /*path*/, int /*n*/, const double* /*values*/) {
  refuse_put(handle);
}

void xlsxAccessPutArray2(void* handle, const char* /*path*/, int /*rows*/, int /*cols*/,
                         const double* /*values*/) {
  refuse_put(handle);
}

int xlsxAccessSaveFile(void* handle) {
  // Called for the load and its messages; the result is 0 whether or not it succeeds.
  loaded(handle);
  return 0;
}

int xlsxAccessSaveAsFile(void* handle, const char* /*fileName*/) {
  return xlsxAccessSaveFile(handle);
}
