// Backgrounds: the BACKGROUND tag, the current background name that saves keep, and the scene
// rebuild after a module screen. Game thread.
#pragma once
#include <cstdint>
#include <string>

#include "engine/graphics/picture.h"

class Engine;

// BACKGROUND SRC= (file name, #RRGGBB or buffer number) NOLOOK FADE= STEP= SPEED= FROM= TO=:
// fills ScenePicture and starts its transition under code 4126.
int32_t backgroundTag(Engine& engine, char* tagText);

// Loads `name` (an image file name, or #RRGGBB) into ScenePicture as BACKGROUND does, and
// remembers it as the current background name. `record` is the image lookup's record flag.
void loadBackground(const std::string& name, int record);
// Loads an image into `picture` through a temporary picture, so that `picture` keeps its size
// (the overlapping top-left part of the image, black around it). 1 on success; `picture` is
// unchanged on failure.
int loadIntoScreenSized(Picture& picture, const char* name, int record);

// What the scene remembers of its background; saves keep it.
struct Backgrounds {
  std::string currentName;  // the file name or colour BACKGROUND last loaded ("" before the first)
};

// After a module screen: shows the saved background and the characters at once, takes the
// snapshot and leaves BackLayer as it was.
void rebuildScene();
