// The central directory of a zip archive, looked at before minizip walks it.
#pragma once

namespace tarnwick::xlsx {

class XlsxFile;

// Whether an entry of the directory that minizip would read claims an extra field that runs past
// the end of the file. minizip walks an extra field in reads of a byte or two, and goes on past
// the end for as long as the field claims, up to 64 KiB, however small the file; so such a file,
// which no writer makes, is refused at once. The directory is found as minizip finds it: by the
// last ZIP64 locator in reach of the end of the file that names a ZIP64 end record, or else by the
// last end record there. It reads only what minizip reads on its way to the same entries, and adds
// that to the file's reads.
bool has_field_past_end(XlsxFile& file);

}  // namespace tarnwick::xlsx
