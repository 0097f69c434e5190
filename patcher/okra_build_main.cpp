// okra-build: makes a patch tool. From the old and the new package file (and up to two whole files
// to replace) it writes the patch tool program with the patch data behind it, ready to ship:
//   okra-build --old OLD.DAT --new NEW.DAT --key '\Maker\Game' --target game.dat -o PATCH
//              [--file INSTALLED=LOCAL]... [--finish-time SECONDS] [--description TEXT]
//              [--note2 TEXT] [--note3 TEXT] [--note4 TEXT] [--tool OKRA]
// The same inputs always give the same bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/patch_builder.h"
#include "platform/files.h"
#include "platform/replacement_file.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

// Returns 2 so that main can end on a wrong command line in one statement; fail does the same with
// 1 for a refused value or a failed step.
int usage() {
  std::fprintf(stderr,
               "usage: okra-build --old OLD --new NEW --key KEY --target NAME -o OUTPUT\n"
               "                  [--file INSTALLED=LOCAL]... [--finish-time SECONDS] [--description TEXT]\n"
               "                  [--note2 TEXT] [--note3 TEXT] [--note4 TEXT] [--tool OKRA]\n"
               "KEY is the settings key after \"Software\" (\"\\Maker\\Game\"); NAME and INSTALLED are relative\n"
               "to the install folder. The finish time (seconds since 1970, UTC) defaults to the new\n"
               "package's last-write time; texts are UTF-8 and stored in CP932.\n");
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "okra-build: %s\n", what.c_str());
  return 1;
}

// CP932 for a UTF-8 text, or false when a character has no CP932 form.
bool toSjis(const std::string& utf8, std::string& sjis) {
  sjis = platform::utf8ToSjis(utf8);
  // Converting back and comparing finds a loss that the conversion itself does not report here.
  return platform::sjisToUtf8(sjis) == utf8;
}

}  // namespace

int main(int argc, char** argv) {
  std::string oldPackage, newPackage, output, finishTime;
  // Without --tool the patch tool is expected beside this program, whatever the current folder is.
  fs::path tool = platform::executableFolder() / "okra";
  std::vector<std::pair<std::string, std::string>> files;
  PatchBuildInput input;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    // Each option takes a value, so an option standing last is a usage error.
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    std::string sjisValue;
    // These values end up in the patch as CP932. For --file the check covers the whole value, the
    // local path included.
    bool isText = key == "--key" || key == "--target" || key == "--description" || key == "--note2" ||
                  key == "--note3" || key == "--note4" || key == "--file";
    if (isText && !toSjis(value, sjisValue)) return fail(key + " holds characters that CP932 lacks");
    if (key == "--old") oldPackage = value;
    else if (key == "--new") newPackage = value;
    else if (key == "-o") output = value;
    else if (key == "--tool") tool = value;
    else if (key == "--finish-time") finishTime = value;
    else if (key == "--key") input.registrySubkey = sjisValue;
    else if (key == "--target") input.targetName = sjisValue;
    else if (key == "--description") input.description = sjisValue;
    else if (key == "--note2") input.notes[0] = sjisValue;
    else if (key == "--note3") input.notes[1] = sjisValue;
    else if (key == "--note4") input.notes[2] = sjisValue;
    else if (key == "--file") {
      // The first equals sign splits the value, so only the local path may hold another:
      // "a.dat=/tmp/x=y" installs /tmp/x=y as a.dat.
      size_t equals = value.find('=');
      if (equals == std::string::npos) return usage();
      // Only the installed name is converted; the local path stays as typed, because it is opened
      // on this machine.
      files.emplace_back(platform::utf8ToSjis(value.substr(0, equals)), value.substr(equals + 1));
    } else {
      return usage();
    }
  }
  if (oldPackage.empty() || newPackage.empty() || output.empty() || input.targetName.empty()) return usage();
  // The patch tool appends the key directly to "Software", so the backslash has to come with it.
  if (!input.registrySubkey.empty() && input.registrySubkey[0] != '\\') return fail("--key must begin with a backslash");
  if (!platform::isSafeGameName(input.targetName)) return fail("--target must name a file inside the install folder");

  std::string error;
  // Gets input to fill in the entries to remove and to add; main sets neither itself and only
  // counts them in the closing line.
  if (!diffPackages(oldPackage, newPackage, input, error)) return fail(error);
  if (!finishTime.empty()) {
    char* end = nullptr;
    long long seconds = std::strtoll(finishTime.c_str(), &end, 10);
    // Parsing stops at the first character that is no digit, so "12x" leaves end on the x and is
    // refused. An empty value never gets here: it counts as not given, and the package's time is
    // used.
    if (!end || *end != '\0' || seconds < 0) return fail("--finish-time takes whole seconds since 1970");
    // patchFileTimeOf is given nanoseconds in both branches, hence the factor: 5 seconds become
    // 5000000000.
    input.finishTime = patchFileTimeOf(static_cast<int64_t>(seconds) * 1000000000);
  } else if (auto time = platform::lastWriteNanoseconds(newPackage)) {
    input.finishTime = patchFileTimeOf(*time);
  }
  // Runs after the finish time is settled, because each whole file is stamped with that same time
  // and not with its local file's own.
  for (const auto& [installed, local] : files) {
    if (!platform::isSafeGameName(installed)) return fail("--file " + local + ": the installed name must stay inside the install folder");
    PatchBuildFile file{installed, input.finishTime, {}};
    if (!platform::readWholeFile(local, file.bytes)) return fail("cannot read " + local);
    input.wholeFiles.push_back(std::move(file));
  }

  std::vector<uint8_t> image, patch;
  if (!platform::readWholeFile(tool, image)) return fail("cannot read the patch tool " + tool.string());
  // Everything is read and built in memory first, so that a failure up to this point ends the
  // program before the output is touched.
  if (!buildPatchData(input, patch, error)) return fail(error);
  // The tool's program must come first and unchanged for the result to start as a program; when
  // run, it opens its own executable and reads the patch data from there.
  image.insert(image.end(), patch.begin(), patch.end());
  if (!platform::writeFileSafely(output, image.data(), image.size(), fs::path(output).filename().string() + ".part"))
    return fail("cannot write " + output);
  std::error_code ec;
  // Mode 0755, so that the result can be started directly. With the error code argument a file
  // system that refuses the change does not end the build with an exception.
  fs::permissions(output, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
  std::printf("%s: %zu entries removed, %zu added, %zu whole files\n", output.c_str(), input.removalNames.size(),
              input.added.size(), input.wholeFiles.size());
  return 0;
}
