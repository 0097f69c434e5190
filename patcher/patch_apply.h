// Applying a patch to an installation: the package named by the patch is rebuilt into
// "NVQPATCH.TMP" in the install folder (the old banner and note 1, the patch's version and notes
// 2 to 4, the kept old entries and the added ones), flushed and renamed over the old package;
// then each whole file of the patch replaces its installed file the same way. Every name the
// patch gives is resolved inside the install folder; one that would leave it refuses the whole
// patch before anything is written. Runs on the tool's worker thread; it reports its phases and
// progress through the callbacks and never touches the UI itself.
#pragma once
#include <filesystem>
#include <functional>
#include <istream>
#include <string>

#include "patcher/patch_data.h"

constexpr char kPatchTempName[] = "NVQPATCH.TMP";

struct PatchProgress {
  int phase = 0;       // 1 kept entries, 2 added entries, 3 and 4 the whole files
  double done = 0.0;   // 0 to 1 over the whole update
};

enum class PatchOutcomeKind { updated, alreadyUpdated, failed };

struct PatchOutcome {
  PatchOutcomeKind kind = PatchOutcomeKind::failed;
  std::string message;  // CP932: what the player is told; empty after a plain success
  // The companion updater runs after an update and when the package was already updated.
  bool runCompanion() const { return kind != PatchOutcomeKind::failed; }
};

// The phase text shown while phase `phase` (1 to 4) runs, CP932.
std::string patchPhaseText(int phase);

// Applies `patch`, read from the tool's file `tool`, to the installation in `installFolder`.
// `onProgress` is called from this thread.
PatchOutcome applyPatch(std::istream& tool, const PatchData& patch, const std::filesystem::path& installFolder,
                        const std::function<void(const PatchProgress&)>& onProgress);
