#include "xlsx/XlsxArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace tarnwick::xlsx {
namespace {

// Opening does not wait, as it would for a pipe without a writer; on a regular file the flag has no
// effect.
class Descriptor {
 public:
  explicit Descriptor(const std::string& fileName)
      : value_(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (value_ >= 0) ::close(value_);
  }

  int value() const { return value_; }

 private:
  int value_;
};

// Reads until the end of the file, so that a file that changes meanwhile cannot leave a gap. A file
// that is not a regular one has no end to trust.
std::optional<std::string> read_to_end(const Descriptor& file) {
  struct stat status {};
  if (file.value() < 0 || fstat(file.value(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // One byte more than the file claims, so that the second read meets the end.
  std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == bytes.size()) bytes.resize(2 * size);
    const ssize_t count = ::read(file.value(), bytes.data() + size, bytes.size() - size);
    if (count == 0) break;
    if (count < 0 && errno != EINTR) return std::nullopt;
    if (count > 0) size += static_cast<std::size_t>(count);
  }
  bytes.resize(size);
  return bytes;
}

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

// minizip's I/O functions over bytes in memory. Like a file, the bytes may be sought beyond their
// end, where nothing more is read.
voidpf open_bytes(voidpf file, const void* /*name*/, int /*mode*/) { return file; }

uLong read_bytes(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  auto& file = *static_cast<XlsxArchive::InMemory*>(stream);
  const std::size_t position = std::min(file.position, file.bytes.size());
  const std::size_t count = std::min<std::size_t>(size, file.bytes.size() - position);
  std::memcpy(buffer, file.bytes.data() + position, count);
  file.position = position + count;
  return count;
}

ZPOS64_T tell_bytes(voidpf /*opaque*/, voidpf stream) {
  return static_cast<XlsxArchive::InMemory*>(stream)->position;
}

long seek_bytes(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  auto& file = *static_cast<XlsxArchive::InMemory*>(stream);
  std::size_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file.position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = file.bytes.size();
  constexpr std::size_t kLast = std::numeric_limits<long>::max();
  if (offset > kLast || base > kLast - offset) return -1;
  file.position = base + offset;
  return 0;
}

int close_bytes(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

int no_error(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

}  // namespace

std::optional<std::string> read_file(const std::string& fileName) {
  return read_to_end(Descriptor(fileName));
}

void XlsxArchive::Closer::operator()(void* zip) const { unzClose(zip); }

XlsxArchive::XlsxArchive(const std::optional<std::string>& bytes, XlsxLoadLog& log)
    : log_(&log), zip_file_(open(bytes)) {
  if (zip_file_) {
    list_entries();
  } else {
    log.fatal("XlsxAccess :: Cannot open file \"%s\"!\n", log.fileName().c_str());
  }
}

unzFile XlsxArchive::open(const std::optional<std::string>& bytes) {
  if (!bytes) return nullptr;
  file_ = {*bytes, 0};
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
