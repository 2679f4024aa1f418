// The contents of the workbook files that the process has loaded, so that a file is inflated and
// parsed once however many workbooks read it. A content is found by the whole of the file's bytes:
// a file that is rewritten is loaded afresh whatever its size and time, and a copy under another
// name shares the content of the original.
//
// The cache keeps at most kMaxSharedWorkbooks contents, and at most kMaxSharedBytes of their files
// and of all that they keep in memory; the least recently used goes first. A workbook owns a share
// of its content, so one that the cache lets go lives on until its last workbook is destroyed. All
// of it is released when the library is unloaded. Workbooks on any threads may share a content, and
// a child forked meanwhile finds the cache as free to use as its parent does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "xlsx/XlsxContent.h"
#include "xlsx/XlsxFile.h"

namespace tarnwick::xlsx {

inline constexpr std::size_t kMaxSharedWorkbooks = 8;
inline constexpr std::size_t kMaxSharedBytes = std::size_t{64} << 20;

// The content of a kept file with the same bytes as `file`, which is small (XlsxFile::is_small).
// The file is compared piece by piece with those of its size; when it has no equal, it is read
// whole for its load, or closed if it cannot be read, and the result is null.
std::shared_ptr<const XlsxContent> find_shared(XlsxFile& file);

// Keeps the content of the file with `bytes`, unless it alone would exceed the bound. Returns the
// content to use: this one, or the equal one that another thread has kept meanwhile.
std::shared_ptr<const XlsxContent> share(std::string bytes,
                                         std::shared_ptr<const XlsxContent> content);

}  // namespace tarnwick::xlsx
