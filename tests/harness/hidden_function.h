// Reaches a function that a loaded library keeps to itself, through the symbol table of its file,
// for tests and benchmarks that call the unit's own copy of one of its libraries.
#pragma once

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::test {

// The function `name` of the library that `library`, a handle from dlopen, loaded from `file`.
// Throws std::runtime_error when the file holds no such function.
inline void* hidden_function(void* library, const std::filesystem::path& file,
                             std::string_view name) {
  std::ifstream stream(file, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(stream), {}};
  const auto read = [&image]<class Record>(Record& record, std::size_t offset) {
    if (offset > image.size() || image.size() - offset < sizeof(Record)) {
      throw std::runtime_error("The library file is cut short.");
    }
    std::memcpy(&record, image.data() + offset, sizeof(Record));
  };
  Elf64_Ehdr file_header;
  read(file_header, 0);
  const auto section = [&](std::size_t index) {
    Elf64_Shdr header;
    read(header, file_header.e_shoff + index * file_header.e_shentsize);
    return header;
  };

  for (std::size_t index = 0; index < file_header.e_shnum; ++index) {
    const Elf64_Shdr symbols = section(index);
    if (symbols.sh_type != SHT_SYMTAB) continue;
    const Elf64_Shdr names = section(symbols.sh_link);
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      read(symbol, symbols.sh_offset + offset);
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_name >= names.sh_size) continue;
      if (std::string_view(image.c_str() + names.sh_offset + symbol.st_name) != name) continue;
      link_map* loaded = nullptr;
      if (dlinfo(library, RTLD_DI_LINKMAP, &loaded) != 0) throw std::runtime_error(dlerror());
      return reinterpret_cast<void*>(loaded->l_addr + symbol.st_value);
    }
  }
  throw std::runtime_error("The library has no function " + std::string(name) + ".");
}

}  // namespace tarnwick::test
