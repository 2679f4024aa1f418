// The contents of the workbook files that the process has loaded, so that a file is inflated and
// parsed once however many workbooks read it. A content is found by the file's size and the bytes
// that its load read, wherever they lie (XlsxReads): a file that is rewritten where a load reads is
// loaded afresh whatever its size and time, one rewritten only where none reads loads the same and
// shares the content, and so does a copy under another name.
//
// The cache keeps at most kMaxSharedWorkbooks contents, and at most kMaxSharedBytes of the bytes
// read and of all that the contents keep in memory; the least recently used goes first. A workbook
// owns a share of its content, so one that the cache lets go lives on until its last workbook is
// destroyed. All of it is released when the library is unloaded. Workbooks on any threads may share
// a content, and a child forked meanwhile finds the cache as free to use as its parent does.
#pragma once

#include <cstddef>
#include <memory>

#include "xlsx/XlsxContent.h"
#include "xlsx/XlsxFile.h"

namespace tarnwick::xlsx {

inline constexpr std::size_t kMaxSharedWorkbooks = 8;
inline constexpr std::size_t kMaxSharedBytes = std::size_t{64} << 20;

// The content of a kept file whose load read what `file` holds at the same places, or null. Only
// those places of `file` are read, piece by piece, for each kept file of its size.
std::shared_ptr<const XlsxContent> find_shared(const XlsxFile& file);

// Keeps the content of a file of `size` whose load made `reads`, which are complete, unless it
// alone would exceed the bound. Returns the content to use: this one, or the equal one that another
// thread has kept meanwhile.
std::shared_ptr<const XlsxContent> share(std::size_t size, XlsxReads reads,
                                         std::shared_ptr<const XlsxContent> content);

}  // namespace tarnwick::xlsx
