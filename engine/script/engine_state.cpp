/*
 * Puts the interpreter's state back to its starting values for a new run, and merges changed
 * rectangles into one bounding box.
 */
#include "engine/script/engine_state.h"

#include <algorithm>

void EngineState::prepareNewRun() {
  scenarioText.reset();
  blockSize = 0;
  textLength = 0;
  noCommentEndFrom = UINT32_MAX;
  readPos = 0;
  scenarioRef.fill(0);
  previousScenarioName.fill(0);
  openFileName.fill(0);
  firstTextFlag = 0;
  resumeOffset = 0;
  commandBuffer.fill(0);
  labelIndex.clear();
  lineStarts.clear();
  pieceOffset = 0;
  openingFrom.clear();
  conditionState = 0;
  blockOpenedAt = UINT32_MAX;
  stateWord.store(0);
  {
    // The request is cleared under its lock and the waiters are woken after the lock is released,
    // so they find it already 0.
    std::lock_guard guard(pauseLock);
    pauseRequest = 0;
  }
  pauseChanged.notify_all();
  redrawRequest.store(0);
  updateRegion.clear();
  screenRegion = kWholeScreen;
  textSkipFlag.store(0);
  typingOffset = 0;
  lastCharTimeTaken = false;
  resumeCode = 1;
  savedWindowOpen = 0;
}

void UpdateRegion::add(const CornerRect& r) {
  if (r.empty()) return;
  // The first rectangle replaces an empty box, whose corners must not stretch the result. Later,
  // 0,0,10,10 and 20,20,30,30 give 0,0,30,30, the gap included.
  if (box.empty()) {
    box = r;
    return;
  }
  box.left = std::min(box.left, r.left);
  box.top = std::min(box.top, r.top);
  box.right = std::max(box.right, r.right);
  box.bottom = std::max(box.bottom, r.bottom);
}
