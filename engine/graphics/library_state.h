// The graphics library's process-wide state. The library is built twice, into the engine and into
// the extension module (a shared library with its own copy), and neither copy can reach the engine
// object, so what a copy is told by its user lives here, once per copy: the screen size, the row
// blend and mode constants, the window it presents in and the view, where image bytes come from,
// and the largest picture it allocates.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"

struct LibraryState {
  int32_t screenWidth = 640;
  int32_t screenHeight = 480;
  RowBlend rowBlend = blendRowPlain;
  BlitModes modes{blt::Key,   blt::KeySmooth, blt::KeyLuma,  blt::KeyEdge,  blt::Tint,
                  blt::Whiten, blt::Blend,    blt::Alpha,    blt::KeyBlend, blt::KeyScreen};

  // Presentation runs on the game thread and on the UI thread's repaint.
  std::mutex presentLock;
  NullPresentTarget nullTarget;
  PresentTarget* target = &nullTarget;
  int32_t viewLeft = 0, viewTop = 0, viewRight = 640, viewBottom = 480;
  bool presented = false;
  BlitRect lastBox;

  // The image lookup; loaders run on the game thread and on the module's screens.
  std::mutex lookupLock;
  ImageLookup lookup = nullptr;
  void* lookupContext = nullptr;
  std::string baseFolder;

  // Loaders on any thread ask it before they allocate.
  std::atomic<int64_t> maxPicturePixels{int64_t{1} << 26};
  // The pixel and alpha memory that all pictures hold together, and what they may hold.
  std::atomic<int64_t> pictureBytesHeld{0};
  std::atomic<int64_t> pictureMemoryBudget{int64_t{1} << 30};
};

LibraryState& libraryState();
