// What the patch tool does once it knows its patch and the installation, shared by its window
// and its batch form: the update itself, then the companion disc movie updater.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "patcher/patch_apply.h"
#include "patcher/patch_data.h"

struct OkraSession {
  std::filesystem::path toolPath;  // the file that carries the patch data (the tool itself)
  PatchData patch;
  std::filesystem::path installFolder;
  bool batch = false;  // no window: messages and progress go to the terminal
  std::string snapshot;  // window form: write the first frames to this BMP file and end (tests)
  std::string pressKey;  // window form: this key is pressed once the window shows (tests)
};

// Opens the tool's file and applies the patch. On the caller's (worker) thread.
PatchOutcome runUpdate(const OkraSession& session, const std::function<void(const PatchProgress&)>& onProgress);

// Starts the disc movie updater shipped beside the tool ("lyreup2.bin", or "lyreup2") with the
// install folder and the settings key, and waits until it has ended. Nothing when there is none.
void runCompanion(const OkraSession& session);

// The patch tool's window (okra_dialog.cpp): shows the patch and the installation, runs the update
// on a worker thread on "続ける". Returns the program's exit status.
int runOkraDialog(const OkraSession& session);
