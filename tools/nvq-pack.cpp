// nvq-pack: builds, lists and unpacks package files. Files on disk have UTF-8 names; a package
// stores bare CP932 names in upper case, so every file of a folder tree goes in under its own
// name, and unpacking writes each entry as a plain file in one folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/package_file.h"
#include "engine/storage/package_writer.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

// Status 2 sets a wrong command line apart from work that failed, which gives 1.
int usage() {
  std::fprintf(stderr,
               "usage: nvq-pack create PACKAGE FOLDER [--banner TEXT] [--note1 TEXT] .. [--note4 TEXT]\n"
               "       nvq-pack list PACKAGE\n"
               "       nvq-pack extract PACKAGE OUTDIR\n"
               "Texts are given in UTF-8 and stored in CP932.\n");
  return 2;
}

// An empty file counts as read and leaves `out` empty.
bool readFile(const fs::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// CP932 for a UTF-8 text, or false when a character has no CP932 form.
bool toSjis(const std::string& utf8, std::string& sjis) {
  // The text goes to CP932 and back, and a character that was lost or replaced makes the result
  // differ. `sjis` is overwritten even when the answer is false.
  sjis = platform::utf8ToSjis(utf8);
  return platform::sjisToUtf8(sjis) == utf8;
}

// Works in stages: options, then the names of all files, then their contents, then the package.
// Names are checked before any content is read, so a clash or an overlong name stops the work
// early.
int create(const std::string& packagePath, const std::string& folder, const std::vector<std::string>& options) {
  PackageBuildOptions build;
  // Options come as pairs of key and text, so a key without a text is a usage error. When a key is
  // repeated, the last text wins.
  for (size_t i = 0; i < options.size(); i += 2) {
    if (i + 1 >= options.size()) return usage();
    const std::string& key = options[i];
    std::string* target = nullptr;
    if (key == "--banner") target = &build.banner;
    for (int n = 0; n < 4; ++n) {
      // The option counts from 1 and the array from 0: --note1 fills notes[0]. A key that matches
      // nothing leaves `target` null.
      if (key == "--note" + std::to_string(n + 1)) target = &build.notes[n];
    }
    if (!target) return usage();
    if (!toSjis(options[i + 1], *target)) {
      std::fprintf(stderr, "nvq-pack: %s holds characters that CP932 lacks\n", key.c_str());
      return 1;
    }
  }

  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "nvq-pack: %s is not a folder\n", folder.c_str());
    return 1;
  }
  // Stored name -> file; sorted so that the same folder always gives the same package.
  std::map<std::string, fs::path> files;
  // A step through the tree that fails ends the loop with `error` set, and the test after the loop
  // then refuses to build a package from part of the folder.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Subfolders are walked but get no entry of their own.
    if (!it->is_regular_file(error)) continue;
    std::string utf8Name = it->path().filename().string();
    std::string sjisName;
    if (!toSjis(utf8Name, sjisName)) {
      std::fprintf(stderr, "nvq-pack: %s: the name has characters that CP932 lacks\n", it->path().c_str());
      return 1;
    }
    std::string stored = platform::upperSjis(sjisName);
    // The limit counts CP932 bytes, not characters, so a double-byte character uses two.
    if (stored.size() > kPackageNameBytes) {
      std::fprintf(stderr, "nvq-pack: %s: the name is longer than %zu bytes in CP932\n", it->path().c_str(),
                   kPackageNameBytes);
      return 1;
    }
    // Names meet here in upper case and without their folders, so "a.txt" and "SUB/A.TXT" clash.
    // emplace keeps the first file, which lets the message name both.
    auto [place, inserted] = files.emplace(stored, it->path());
    if (!inserted) {
      std::fprintf(stderr, "nvq-pack: %s and %s have the same name in the package\n", place->second.c_str(),
                   it->path().c_str());
      return 1;
    }
  }
  if (error) {
    std::fprintf(stderr, "nvq-pack: cannot read %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }

  std::vector<PackageSourceEntry> entries;
  // The map hands out its names in byte order, whatever order the folder walk had.
  for (const auto& [stored, path] : files) {
    PackageSourceEntry entry{stored, {}};
    if (!readFile(path, entry.bytes)) {
      std::fprintf(stderr, "nvq-pack: cannot read %s\n", path.c_str());
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  std::vector<uint8_t> package;
  std::string reason;
  if (!buildPackage(entries, build, package, reason)) {
    std::fprintf(stderr, "nvq-pack: %s\n", reason.c_str());
    return 1;
  }
  // The output is opened, and an old package cut to nothing, only once the new one has been built
  // in memory.
  std::ofstream out(packagePath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  // Closing flushes the last bytes, so a full disk may show only now; the stream is tested after
  // it for that reason.
  out.close();
  if (!out) {
    std::fprintf(stderr, "nvq-pack: cannot write %s\n", packagePath.c_str());
    return 1;
  }
  std::printf("%zu files packed into %s\n", entries.size(), packagePath.c_str());
  return 0;
}

// Prints the reason for a failure itself, so callers only have to return 1.
bool openDirectory(const std::string& packagePath, PackageDirectory& directory) {
  PackageReadStatus status = readPackageDirectory(fs::path(packagePath), directory);
  if (status == PackageReadStatus::ok) return true;
  // This text stands for every status that has none of its own below.
  const char* reason = "its header is broken";
  if (status == PackageReadStatus::cannotOpen) reason = "it cannot be opened";
  if (status == PackageReadStatus::oldVersion || status == PackageReadStatus::newVersion) reason = "its version is not 6";
  std::fprintf(stderr, "nvq-pack: %s: %s\n", packagePath.c_str(), reason);
  return false;
}

// A broken entry is shown in its place in the listing and does not change the exit status, which
// is 1 only when the directory cannot be read.
int list(const std::string& packagePath) {
  PackageDirectory directory;
  if (!openDirectory(packagePath, directory)) return 1;
  for (int n = 0; n < 4; ++n) std::printf("note%d: %s\n", n + 1, platform::sjisToUtf8(directory.notes[n]).c_str());
  std::ifstream in(packagePath, std::ios::binary);
  for (const PackageDirectoryEntry& entry : directory.entries) {
    uint32_t unpacked = 0;
    uint32_t packed = 0;
    std::string name = platform::sjisToUtf8(entry.name);
    if (readPackageEntrySizes(in, directory.fileSize, entry.offset, unpacked, packed)) {
      // The column width counts UTF-8 bytes, so names with Japanese characters get less padding.
      std::printf("%-28s %10u %10u  at %u\n", name.c_str(), unpacked, packed, entry.offset);
    } else {
      std::printf("%-28s  (broken: outside the file) at %u\n", name.c_str(), entry.offset);
    }
  }
  return 0;
}

// A stored name becomes one plain file name in the output folder: no separators, no "." or "..",
// no control characters, so no entry can write outside that folder.
bool safeFileName(const std::string& name) {
  // The name must already be UTF-8, where bytes below 0x80 are always whole characters. In CP932 a
  // backslash byte can be the second half of a character, and such names would be turned down.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char byte : name) {
    if (byte < 0x20 || byte == '/' || byte == '\\' || byte == 0x7F) return false;
  }
  return true;
}

// An entry that fails is reported and counted, and the rest are still unpacked; one failure is
// enough for exit status 1.
int extract(const std::string& packagePath, const std::string& outFolder) {
  PackageDirectory directory;
  if (!openDirectory(packagePath, directory)) return 1;
  std::error_code error;
  fs::create_directories(outFolder, error);
  // The folder itself is tested because create_directories also returns false when it already
  // exists.
  if (!fs::is_directory(outFolder, error)) {
    std::fprintf(stderr, "nvq-pack: cannot create %s\n", outFolder.c_str());
    return 1;
  }
  std::ifstream in(packagePath, std::ios::binary);
  int failures = 0;
  std::set<std::string> written;
  for (const PackageDirectoryEntry& entry : directory.entries) {
    std::string name = platform::sjisToUtf8(entry.name);
    if (!safeFileName(name)) {
      std::fprintf(stderr, "nvq-pack: skipping unsafe name %s\n", name.c_str());
      ++failures;
      continue;
    }
    // The name is marked before its block is read, so when the first copy is broken a later one is
    // not tried. Skipped copies do not count as failures.
    if (!written.insert(name).second) continue;  // later copies of a name are never read either
    auto block = readPackageEntry(in, directory.fileSize, entry.offset);
    if (!block) {
      std::fprintf(stderr, "nvq-pack: %s is broken\n", name.c_str());
      ++failures;
      continue;
    }
    // symlink_status below looks at the link itself, where status would follow it to its target. A
    // target that does not exist yet is no link and gets created.
    fs::path target = fs::path(outFolder) / fs::path(name);
    // Never write through a link that was planted in the output folder.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
      std::fprintf(stderr, "nvq-pack: %s is a link, not overwritten\n", target.c_str());
      ++failures;
      continue;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(block->data()), static_cast<std::streamsize>(block->size));
    out.close();
    if (!out) {
      std::fprintf(stderr, "nvq-pack: cannot write %s\n", target.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only `create` takes a varying number of arguments; for the other commands one too many leads
  // to the usage text. With exactly three, the list of options is empty.
  if (args.size() >= 3 && args[0] == "create") {
    return create(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  }
  if (args.size() == 2 && args[0] == "list") return list(args[1]);
  if (args.size() == 3 && args[0] == "extract") return extract(args[1], args[2]);
  return usage();
}
