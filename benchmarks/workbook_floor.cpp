#include "benchmarks/workbook_floor.h"

#include <minizip/unzip.h>

#include <charconv>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

#include "rte/support/handle.h"

namespace tarnwick {
namespace {

class Part {
 public:
  Part(unzFile zip, const char* entry) {
    unz_file_info info{};
    if (unzLocateFile(zip, entry, 1) != UNZ_OK) {
      throw std::runtime_error(std::string("The workbook lacks ") + entry + ".");
    }
    unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    text_.resize(info.uncompressed_size);
    unzOpenCurrentFile(zip);
    unzReadCurrentFile(zip, text_.data(), static_cast<unsigned>(text_.size()));
    unzCloseCurrentFile(zip);
    document_.load_buffer_inplace(text_.data(), text_.size());
  }

  pugi::xml_node root() const { return document_.document_element(); }

 private:
  std::string text_;
  pugi::xml_document document_;
};

}  // namespace

double sum_of_cells(const std::string& file) {
  const Handle<void, unzClose> zip(unzOpen(file.c_str()));
  const Part workbook(zip.get(), "xl/workbook.xml");
  const Part strings(zip.get(), "xl/sharedStrings.xml");
  const Part sheet(zip.get(), "xl/worksheets/sheet1.xml");
  double sum = 0;
  for (const pugi::xml_node row : sheet.root().child("sheetData")) {
    for (const pugi::xml_node cell : row) {
      const std::string_view text = cell.first_child().child_value();
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      sum += value;
    }
  }
  return sum;
}

}  // namespace tarnwick
