/*
 * Reads the system's table of mounts and picks out the discs in it. parseMounts splits the text
 * into volumes without labels, mountedDiscs keeps the disc file systems and fills in their labels,
 * and findDiscByLabel searches that list. Nothing is cached, so each search reads the table and
 * probes the devices again.
 */
#include "platform/mounted_discs.h"

#include <blkid.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string unescapeField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    // A backslash without three octal digits after it is copied as it stands; the length test
    // keeps the lookahead inside the field.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool isDiscFileSystem(const std::string& type) { return type == "iso9660" || type == "udf"; }

// The label libblkid reads from the device; empty when the device cannot be read.
std::string labelOfDevice(const std::string& device) {
  if (device.empty() || device[0] != '/') return "";
  blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
  if (!probe) return "";
  std::string label;
  const char* value = nullptr;
  if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
    label = value;
  // The value found belongs to the probe, so the label is copied out before the probe is freed.
  blkid_free_probe(probe);
  return label;
}

}  // namespace

std::vector<MountedVolume> parseMounts(std::string_view text) {
  std::vector<MountedVolume> out;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    // Splitting at white space comes before decoding, since an escaped space must not end a field.
    // Lines with fewer than three fields are skipped.
    if (!(fields >> device >> mountPoint >> type)) continue;
    out.push_back({unescapeField(device), fs::path(unescapeField(mountPoint)), unescapeField(type), ""});
  }
  return out;
}

std::vector<MountedVolume> mountedDiscs(const fs::path& mountsFile) {
  std::ifstream in(mountsFile);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<MountedVolume> discs;
  for (MountedVolume& volume : parseMounts(text.str())) {
    if (!isDiscFileSystem(volume.type)) continue;
    volume.label = labelOfDevice(volume.device);
    if (volume.label.empty()) volume.label = volume.mountPoint.filename().string();
    discs.push_back(std::move(volume));
  }
  return discs;
}

fs::path findDiscByLabel(std::string_view label, const fs::path& mountsFile) {
  for (const MountedVolume& volume : mountedDiscs(mountsFile)) {
    std::error_code ec;
    // With the error code, a mount point that cannot be examined counts as no match instead of
    // throwing.
    if (sameNameNoCase(volume.label, label) && fs::is_directory(volume.mountPoint, ec)) return volume.mountPoint;
  }
  return {};
}

}  // namespace platform
