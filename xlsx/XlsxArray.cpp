/*
 * Views a caller's row-major numbers as tables, scales them and writes them as text. The views own
 * no memory, so the caller's array must outlive them and hold as many values as the shape tells.
 * Scaling changes that array in place, and the text takes the values as they then stand.
 */
#include "xlsx/XlsxArray.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tables/text.h"

namespace tarnwick::xlsx {

std::size_t XlsxShape::size() const {
  return rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * cols : 0;
}

XlsxArray::XlsxArray(XlsxShape array_shape, double* out)
    : shape(array_shape), values(out, array_shape.size()) {
  std::ranges::fill(values, 0.0);
}

XlsxArray3::XlsxArray3(XlsxShape3 shape, double* out) {
  for (int k = 0; k < shape.slices; ++k) {
    slices.emplace_back(shape.slice, out + k * shape.slice.size());
  }
}

void XlsxScaling::apply_to(const XlsxArray& table) const {
  // An empty table takes no step, so a row always has a front to scale.
  for (std::size_t start = 0; start < table.values.size(); start += table.shape.cols) {
    const std::span<double> row = table.values.subspan(start, table.shape.cols);
    row.front() *= start == 0 ? corner_ : first_column_;
    for (double& value : row.subspan(1)) value *= start == 0 ? first_row_ : data_;
  }
}

void XlsxTableText::append(const std::string& name, const XlsxArray& table,
                           const XlsxScaling& scaling) {
  const auto [rows, cols] = table.shape;
  text_ += "double " + name + '(' + std::to_string(rows) + ',' + std::to_string(cols) + ")\n";

  const corvane::CLocaleScope c_locale;
  const char* const format = scaling.is_two_dimensional() ? "%10.7g" : "%11.8g";
  std::array<char, 32> number{};
  for (std::size_t i = 0; i < table.values.size(); ++i) {
    std::snprintf(number.data(), number.size(), format, table.values[i]);
    text_ += number.data();
    text_ += (i + 1) % cols == 0 ? '\n' : ' ';
  }
}

bool XlsxTableText::save(const char* file_name) const {
  std::FILE* const file = std::fopen(file_name, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
  // Closing comes first, so that a short write closes the file too. It also flushes what is still
  // buffered, which can fail by itself.
  return std::fclose(file) == 0 && written;
}

}  // namespace tarnwick::xlsx
