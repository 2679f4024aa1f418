// Workbooks. An input that starts as a zip archive does is the file itself, so that damage to the
// archive is tried. Any other is a list of parts, each after a line "--- <entry name>", which is
// stored into an archive whose checksums hold, so that the mutations reach the XML. The part
// "--- requests" is not stored: its lines are the paths to ask for, in place of the usual ones.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reader_input.h"
#include "rte/support/handle.h"
#include "tests/harness/zip_writer.h"
#include "xlsx/xlsxAccess.h"

namespace tarnwick::fuzz {
namespace {

constexpr std::string_view kZipSignature = "PK";
constexpr std::string_view kPartStart = "--- ";
constexpr std::string_view kRequestsPart = "requests";
constexpr std::size_t kMaxRequests = 32;
// Arrays larger than this are asked for by their shape only.
constexpr int kMaxValues = 1 << 12;

// Cells, ranges, defined names and labels, well-formed or not.
constexpr std::array<std::string_view, 14> kUsualRequests = {
    "Sheet1!A1",    "Sheet1!B2:D4",    "Sheet1!$B$2:$D$4",  "Sheet1!D4:B2",
    "@table",       "@local",          "@missing",          "Sheet1.pressure",
    "Sheet1.label", "Two words!A1:A2", "Sheet1!XFD1048576", "Sheet1!A0:ZZZZ9",
    "!A1",          "Sheet1!"};

using Workbook = Handle<void, xlsxAccessDestroy>;

struct Input {
  test::ZipEntries parts;
  std::vector<std::string> requests;
};

std::string_view take_line(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

Input split_parts(std::string_view text) {
  Input input;
  std::string* part = nullptr;
  bool in_requests = false;
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (line.starts_with(kPartStart)) {
      const std::string_view name = line.substr(kPartStart.size());
      in_requests = name == kRequestsPart;
      part = in_requests ? nullptr : &input.parts[std::string(name)];
    } else if (in_requests && input.requests.size() < kMaxRequests) {
      input.requests.emplace_back(line);
    } else if (part != nullptr) {
      *part += line;
      *part += '\n';
    }
  }
  return input;
}

void ask_for_array(void* workbook, const char* path) {
  std::array<int, 2> shape{};
  xlsxAccessArrayShape(workbook, path, shape.data());
  const auto [rows, cols] = shape;
  if (rows <= 0 || cols <= 0 || rows > kMaxValues / cols) return;
  std::vector<double> values(static_cast<std::size_t>(rows) * cols);
  xlsxAccessGetArray(workbook, path, rows * cols, values.data());
  xlsxAccessGetArray2(workbook, path, rows, cols, values.data());
  xlsxAccessCombiTableArray(workbook, path, 2, -0.5, rows, cols, values.data());
  xlsxAccessCombiTableArray2(workbook, path, 1, 3, 1e300, rows, cols, values.data());
  // Fewer elements than the range has.
  xlsxAccessGetArray2(workbook, path, 1, 1, values.data());
  xlsxAccessCombiTableArray2(workbook, path, 1, 1, 1, 1, 1, values.data());
}

// A workbook that does not load is read again by every call, so a path that names nothing is asked
// for only once more, for the report.
void ask(void* workbook, const char* path) {
  const bool exists = xlsxAccessVariableExists(workbook, path) != 0;
  xlsxAccessGetDouble(workbook, path);
  if (!exists) return;
  xlsxAccessGetInteger(workbook, path);
  xlsxAccessGetString(workbook, path);
  ask_for_array(workbook, path);
}

template <class Requests>
void read_workbook(const std::string& file, const Requests& requests) {
  // A verbose workbook reports more, and a quiet one must still unwind from the same errors. Each
  // input has bytes of its own, so the first way parses them; the second finds what the first
  // loaded in the process's cache of workbooks, if it was kept, and so tries the sharing.
  run_both_ways([&](bool unwinds) {
    const Workbook workbook(xlsxAccessCreate(file.c_str(), unwinds ? 0 : 1));
    for (const auto& request : requests) ask(workbook.get(), std::string(request).c_str());
    xlsxAccessCombiTableFile2(workbook.get(), std::string(requests.front()).c_str(), "tab",
                              scratch_path("table.txt").c_str(), 1, 2, 3);
    xlsxAccessPutDouble(workbook.get(), std::string(requests.front()).c_str(), 1);
  });
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  using namespace tarnwick::fuzz;
  const std::string_view text = as_text({data, size});
  if (text.starts_with(kZipSignature)) {
    read_workbook(as_file("book.xlsx", text), kUsualRequests);
    return 0;
  }
  const Input input = split_parts(text);
  const std::string file = test::write_zip(scratch_path("book.xlsx"), input.parts);
  if (input.requests.empty()) {
    read_workbook(file, kUsualRequests);
  } else {
    read_workbook(file, input.requests);
  }
  return 0;
}
