// Unpacks a zip archive, trusting neither the names nor the sizes of its entries.
#include "host/archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "rte/support/handle.h"

namespace tarnwick::host {
namespace {

namespace fs = std::filesystem;

unz_file_info current_entry(unzFile zip, std::string& name) {
  unz_file_info info{};
  const auto read_info = [&] {
    if (unzGetCurrentFileInfo(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != 0) {
      throw std::runtime_error("The archive's list of entries is damaged.");
    }
  };
  read_info();  // The first call tells the length of the name.
  name.resize(info.size_filename);
  read_info();
  return info;
}

bool stays_inside(const fs::path& name) {
  return name.is_relative() && std::ranges::find(name, fs::path("..")) == name.end();
}

// Whether the entry had its declared size and checksum.
bool copy_current_entry(unzFile zip, std::size_t declared_size, std::ostream& file) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  std::array<char, 65536> buffer{};
  std::size_t size = 0;
  for (int count = 0; (count = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0;) {
    file.write(buffer.data(), count);
    size += count;
  }
  return unzCloseCurrentFile(zip) == UNZ_OK && size == declared_size;
}

void unpack_current_entry(unzFile zip, const fs::path& directory) {
  std::string name;
  const unz_file_info info = current_entry(zip, name);
  // The file system reads a name only up to a null character, so that is what must be checked.
  const fs::path relative = name.substr(0, name.find('\0'));
  if (!stays_inside(relative)) {
    throw std::runtime_error("The archive's entry " + name + " leads out of the archive.");
  }
  const fs::path target = directory / relative;
  fs::create_directories(target.parent_path());
  if (!target.has_filename()) return;

  std::ofstream file(target, std::ios::binary);
  if (!copy_current_entry(zip, info.uncompressed_size, file)) {
    throw std::runtime_error("The archive's entry " + name + " is damaged.");
  }
  if (!file.flush()) throw std::runtime_error("Cannot write " + target.string() + ".");
}

}  // namespace

UnpackedArchive::UnpackedArchive() {
  std::string name = fs::absolute(fs::temp_directory_path()) / "tarnwick-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("Cannot create " + name + ".");
  directory_ = name;
}

// Delegating makes the destructor run if unpacking throws.
UnpackedArchive::UnpackedArchive(const fs::path& archive) : UnpackedArchive() {
  const Handle<void, unzClose> zip(unzOpen(archive.c_str()));
  int status = zip ? unzGoToFirstFile(zip.get()) : UNZ_BADZIPFILE;
  for (; status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    unpack_current_entry(zip.get(), directory_);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    throw std::runtime_error("Cannot read the archive " + archive.string() + ".");
  }
}

UnpackedArchive::~UnpackedArchive() {
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

}  // namespace tarnwick::host
