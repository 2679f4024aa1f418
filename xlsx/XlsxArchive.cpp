#include "xlsx/XlsxArchive.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>
#include <utility>

#include "xlsx/XlsxDirectory.h"

namespace tarnwick::xlsx {
namespace {

constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr const char* kCannotRead = "XlsxAccess :: Cannot read %s from file \"%s\"!\n";

// Inflates the open entry and closes it; gives nothing when it is damaged. Memory is taken only as
// data arrives, so a false declared size cannot claim any.
std::optional<std::string> inflate_entry(unzFile zip, std::size_t declared_size) {
  std::string text;
  while (text.size() < declared_size) {
    const std::size_t start = text.size();
    const int chunk = static_cast<int>(std::min(kChunkSize, declared_size - start));
    text.resize(start + chunk);
    if (unzReadCurrentFile(zip, text.data() + start, chunk) != chunk) return std::nullopt;
  }
  if (unzCloseCurrentFile(zip) != UNZ_OK) return std::nullopt;  // This compares the checksum.
  return text;
}

// minizip's I/O functions over a source. A source may be sought beyond its end, where nothing more
// is read.
using Source = XlsxArchive::Source;

voidpf open_bytes(voidpf file, const void* /*name*/, int /*mode*/) { return file; }

// Up to `size` bytes, fewer only at the end of the file or after an error.
uLong read_bytes(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  auto& file = *static_cast<Source*>(stream);
  const std::size_t count =
      file.file->read_for_load(file.position, std::span(static_cast<char*>(buffer), size));
  file.position += count;
  return count;
}

ZPOS64_T tell_bytes(voidpf /*opaque*/, voidpf stream) {
  return static_cast<Source*>(stream)->position;
}

long seek_bytes(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  auto& file = *static_cast<Source*>(stream);
  std::size_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file.position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = file.size;
  constexpr std::size_t kLast = std::numeric_limits<long>::max();
  if (offset > kLast || base > kLast - offset) return -1;
  file.position = base + offset;
  return 0;
}

int close_bytes(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

int no_error(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

}  // namespace

void XlsxArchive::Closer::operator()(void* zip) const { unzClose(zip); }

XlsxArchive::XlsxArchive(XlsxFile& file, XlsxLoadLog& log) : log_(&log), zip_file_(open(file)) {
  if (zip_file_) {
    list_entries();
  } else {
    log.fatal("XlsxAccess :: Cannot open file \"%s\"!\n", log.fileName().c_str());
  }
}

unzFile XlsxArchive::open(XlsxFile& file) {
  if (!file.is_open() || has_field_past_end(file)) return nullptr;
  file_ = {.file = &file, .size = file.size()};
  zlib_filefunc64_def functions{open_bytes, read_bytes,  nullptr,  tell_bytes,
                                seek_bytes, close_bytes, no_error, &file_};
  return unzOpen2_64(nullptr, &functions);
}

// Of two entries with one name the first holds.
void XlsxArchive::list_entries() {
  unzFile zip = zip_file_.get();
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    std::array<char, kMaxNameLength + 1> name{};
    unz_file_info info{};
    unz_file_pos position{};
    if (unzGetCurrentFileInfo(zip, &info, name.data(), kMaxNameLength, nullptr, 0, nullptr, 0) ==
            UNZ_OK &&
        unzGetFilePos(zip, &position) == UNZ_OK) {
      entries_.try_emplace(name.data(), position);
    }
  }
}

std::optional<std::string> XlsxArchive::unzipXML(const char* entry) {
  const auto found = entries_.find(entry);
  if (found == entries_.end() || unzGoToFilePos(zip_file_.get(), &found->second) != UNZ_OK) {
    return refuse("XlsxAccess :: Cannot locate %s in file \"%s\"!\n", entry);
  }
  if (unzOpenCurrentFile(zip_file_.get()) != UNZ_OK) {
    return refuse("XlsxAccess :: Cannot open %s in file \"%s\"!\n", entry);
  }
  try {
    return read_open_entry(entry);
  } catch (const std::bad_alloc&) {
    log_->keep_unshared();
    return refuse("XlsxAccess :: Unable to allocate memory for %s in file \"%s\"!\n", entry);
  }
}

// An entry that this leaves open is closed by minizip, with the archive or for the next entry.
std::optional<std::string> XlsxArchive::read_open_entry(const char* entry) {
  unz_file_info info{};
  if (unzGetCurrentFileInfo(zip_file_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return refuse("XlsxAccess :: Cannot get file info for %s in file \"%s\"!\n", entry);
  }
  std::optional<std::string> text = inflate_entry(zip_file_.get(), info.uncompressed_size);
  if (!text) log_->fatal(kCannotRead, entry, log_->fileName().c_str());
  if (text && text->empty()) return refuse(kCannotRead, entry);
  return text;
}

std::nullopt_t XlsxArchive::refuse(const char* format, const char* entry) const {
  log_->about_entry(format, entry);
  return std::nullopt;
}

bool XlsxPart::parse(std::string text, unsigned options) {
  text_ = std::move(text);
  if (document_.load_buffer_inplace(text_.data(), text_.size(), options, pugi::encoding_utf8)) {
    return true;
  }
  document_.reset();
  return false;
}

}  // namespace tarnwick::xlsx
