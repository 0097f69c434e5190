// The game disc among the mounted file systems: disc file systems (ISO 9660, UDF) found in
// /proc/self/mounts, each with its volume label read through libblkid, or, where the device
// cannot be read, taken from the mount point's name (desktops mount a disc at a folder named
// after its label).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MountedVolume {
  std::string device;                // "/dev/sr0", "/dev/loop3"
  std::filesystem::path mountPoint;  // "/media/user/LYRE"
  std::string type;                  // "iso9660", "udf"
  std::string label;                 // UTF-8; empty when unknown
};

// Every line of a mounts text ("device mount-point type options ..."), with the octal escapes of
// the fields ("\040" for a space) decoded; labels are left empty.
std::vector<MountedVolume> parseMounts(std::string_view text);

// The mounted disc file systems with their labels. `mountsFile` overrides /proc/self/mounts.
std::vector<MountedVolume> mountedDiscs(const std::filesystem::path& mountsFile = "/proc/self/mounts");

// The mount point of the first mounted disc whose label equals `label` ignoring case; empty when
// none is mounted.
std::filesystem::path findDiscByLabel(std::string_view label,
                                      const std::filesystem::path& mountsFile = "/proc/self/mounts");

}  // namespace platform
