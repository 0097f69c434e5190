// Writes the project's parts sheets into a folder: GRDAT.PDT for the built-in message window and
// GRDAT.BMP for the skinned one. Usage: make_grdat <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/parts_sheet/parts_sheet.h"

namespace {

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_grdat <folder>\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  Picture builtin, skinned;
  if (!drawPartsSheet(builtin, SheetLayout::Builtin) || !drawPartsSheet(skinned, SheetLayout::Skinned)) {
    std::fprintf(stderr, "make_grdat: could not allocate the sheets\n");
    return 1;
  }
  if (!write(folder / "GRDAT.PDT", encodePdt10(builtin)) || !write(folder / "GRDAT.BMP", encodeBmp(skinned))) {
    std::fprintf(stderr, "make_grdat: could not write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
