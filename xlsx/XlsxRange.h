// A rectangle of cells, found by its address or by its label, and the numbers in it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "xlsx/XlsxArray.h"
#include "xlsx/XlsxCell.h"
#include "xlsx/XlsxReporter.h"
#include "xlsx/XlsxSString.h"

namespace tarnwick::xlsx {

// The cells that a worksheet stores, in ascending order of their addresses.
using XlsxCells = std::span<const XlsxCell>;

// How much of an array a range could fill.
struct XlsxCoverage {
  std::size_t blanks = 0;   // Elements whose cell holds no number.
  std::size_t outside = 0;  // Elements that lie beyond the range.

  bool is_mismatch() const { return blanks + outside > 0; }
};

// A range refers to the cells of its worksheet and lives for one request.
class XlsxRange {
 public:
  // "B2" must be a stored cell. "B2:D5" need not have any, but its corners must be in order.
  static std::optional<XlsxRange> setRange(const std::string& address, XlsxCells cells,
                                           XlsxReporter reporter);

  // The block that starts in column B beside the first text `label` of column A. It ends
  // before the next labelled row and is as wide as its last row. Rows with nothing in column B
  // neither end nor extend it.
  static std::optional<XlsxRange> findRange(std::string_view label, XlsxCells cells,
                                            const XlsxTexts& texts);

  XlsxShape getShape() const { return {last_.row - first_.row + 1, last_.col - first_.col + 1}; }

  // Null when the file does not store it.
  const XlsxCell* firstCell() const;

  // Copies each number to the element at the same row and column; the others keep their values.
  XlsxCoverage getValues(const XlsxArray& out) const;
  // The same for the first cells of the range, counted row by row.
  XlsxCoverage getValues(std::span<double> out) const;

 private:
  XlsxRange(XlsxAddress first, XlsxAddress last, XlsxCells cells)
      : first_(first), last_(last), cells_(cells) {}

  bool has_usable_shape() const;
  std::size_t read_row(int row, std::span<double> out) const;

  XlsxAddress first_;
  XlsxAddress last_;
  XlsxCells cells_;
};

}  // namespace tarnwick::xlsx
