// Resources: every file a game ships is asked for by a bare name and a kind, and comes back as one
// zero-filled block holding the whole file followed by at least one NUL byte. The block comes from
// the resource folders (folder mode) or from the package files (package mode).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// 0 and 1: MES\, 2: GRD\, 3: SND\, 4 and above: KOE\.
using ResourceKind = int;

// An owned block of file bytes; `size` is the file's length, data()[size] is always 0.
struct ResourceBlock {
  std::vector<uint8_t> bytes;  // size + at least one NUL
  size_t size = 0;
  const uint8_t* data() const { return bytes.data(); }
  const char* text() const { return reinterpret_cast<const char*>(bytes.data()); }
};

// Registers a package file (name relative to the install folder). 0 when done or refused after a
// version error (errors 9 and 10 reported), -2 when the file cannot be opened, -1 when it is
// refused with a trace (a 17th package, or a header that does not fit in the file). Start-up only.
int registerPackage(std::string_view name);
// Folder mode: the package notes shown by the version dialog say that there is no package.
void setFolderModeNotes();
// Forgets every package and the seen-resource set (start-up and tests).
void resetResources();

// The engine's reader: package directory, then the loose file in the install folder root;
// in folder mode the kind folder, then the root.
std::unique_ptr<ResourceBlock> readResourcePages(std::string_view name, ResourceKind kind, bool record);
// The graphics library's and the module's reader: packages only, or the kind folder only.
std::unique_ptr<ResourceBlock> readResourceBlock(std::string_view name, ResourceKind kind, bool record);

bool wasResourceRead(std::string_view name);
void markResourceRead(std::string_view name);
std::vector<std::string> seenResources();  // upper-cased names, sorted
