/*
 * Runs the two steps of an update: `runUpdate` opens the tool's own file as the patch source and
 * hands it to `applyPatch`, and `runCompanion` then starts the helper beside the tool. They share
 * only the session, which neither changes.
 */
#include "patcher/okra_update.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

PatchOutcome runUpdate(const OkraSession& session, const std::function<void(const PatchProgress&)>& onProgress) {
  uint64_t size = 0;
  auto tool = platform::openInputStream(session.toolPath, size);
  PatchOutcome outcome;
  // A fresh outcome already counts as failed, so only the message is set.
  if (!tool) {
    outcome.message = platform::utf8ToSjis("パッチデータが含まれていません");
  } else {
    outcome = applyPatch(*tool, session.patch, session.installFolder, onProgress);
  }
  return outcome;
}

void runCompanion(const OkraSession& session) {
  // Only the program beside the tool, by its full path: never one found on the search path.
  fs::path folder = session.toolPath.parent_path();
  std::error_code ec;
  for (const char* name : {"lyreup2.bin", "lyreup2"}) {
    fs::path program = folder / name;
    // The first regular file found is the only one tried, even if it then fails to start.
    if (!fs::is_regular_file(program, ec)) continue;
    std::vector<std::string> argv = {program.string(), "--install-dir", session.installFolder.string(), "--key",
                                     platform::sjisToUtf8("Software" + session.patch.registrySubkey)};
    if (session.batch) argv.push_back("--yes");
    platform::ChildProcess companion;
    if (companion.start(argv, session.installFolder)) companion.wait();
    return;
  }
}
