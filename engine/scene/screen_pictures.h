// The engine's pictures: the displayed frame, the back layer, the scene, the snapshot, the parts
// sheet, the saved screen and the 32 scenario buffers, with the whole-picture copies between them
// and the scene's trace texts. Everything here runs on the game thread.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/report.h"
#include "engine/graphics/picture.h"

constexpr int32_t kExternalBufferCount = 32;

// Frame composition, bottom to top: BackLayer, the character sprites composed into ScenePicture,
// ScenePicture shown on ScreenPicture by a transition, then the message window and overlays
// drawn straight onto ScreenPicture. The pictures keep the names they have in the engine's design.
struct ScreenPictures {
  Picture ScreenPicture;    // the displayed frame
  Picture BackLayer;        // the background as last shown, without sprites
  Picture ScenePicture;     // background and sprites: the next picture to show
  Picture SnapshotPicture;  // ScreenPicture as it was when the last transition ended
  Picture PartsSheet;       // the built-in parts image, filled by the message window
  Picture SavedScreen;      // the screen while the history or hidden window covers it
  Picture FrameUnderWindow;  // a background transition's last frame without the message window
  bool frameUnderWindowHeld = false;
  std::array<Picture, kExternalBufferCount + 1> externalBuffers;  // index 0 is not a buffer
  int32_t madeWidth = 640, madeHeight = 480;  // the screen size the pictures were made at
};

// Scenario buffer 1 to 32 of the running engine; null for any other number.
Picture* externalBuffer(int32_t number);

// Creates the screen-sized pictures at the configured screen size (ScenePicture with keepSize 1) and
// empties the scenario buffers. The graphics library must be set up first. 1 on success.
int createEnginePictures();

int32_t sceneWidth();   // the screen size the pictures were made at
int32_t sceneHeight();

// Copies the overlapping top-left part of src into dst row by row; the rest of dst is left as it
// is. Pictures of the same size get an exact copy. Never reads or writes past either picture.
void copyPixels(Picture& dst, const Picture& src);
// Makes `picture` screen-sized (re-created black with `keepSize` when its size differs).
void ensureScreenSize(Picture& picture, int32_t keepSize);

// ScreenPicture becomes a copy of SnapshotPicture (the screen without what was drawn since the
// last transition ended).
void restoreScreenFromSnapshot();

// Marks the whole screen, or the rectangle (x, y, w, h), as changed.
void markAll();
void markBox(int32_t x, int32_t y, int32_t w, int32_t h);

// The name of the scenario file being run, for trace lines.
const char* currentScenarioName();
// A picture the script cannot go on without is missing: traces it at `level` and tells the
// player in a box that names it and the scenario line, which ends the game. The caller stops the
// script.
void reportStoppingImage(const char* image, TraceLevel level = TraceLevel::Error);

// Texts the scene traces and reports, in CP932.
namespace sceneMsg {
// "ﾌｧｲﾙ[%s]で指定された色定義[%s]がおかしいです"
inline constexpr const char* BadColour =
    "\xcc\xa7\xb2\xd9[%s]\x82\xc5\x8ew\x92\xe8\x82\xb3\x82\xea\x82\xbd\x90" "F\x92\xe8\x8b`[%s]\x82\xaa\x82\xa8\x82\xa9"
    "\x82\xb5\x82\xa2\x82\xc5\x82\xb7";
// "ﾌｧｲﾙ[%s]から指定されたﾌｧｲﾙ[%s]が見つかりません"
inline constexpr const char* ImageNotFound =
    "\xcc\xa7\xb2\xd9[%s]\x82\xa9\x82\xe7\x8ew\x92\xe8\x82\xb3\x82\xea\x82\xbd\xcc\xa7\xb2\xd9[%s]\x82\xaa\x8c\xa9"
    "\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "ﾌｧｲﾙ[%s]の%u行目で指定された画像[%s]が見つかりません": the box of a picture that stops the script
inline constexpr const char* SpriteNotFound =
    "\xcc\xa7\xb2\xd9[%s]\x82\xcc%u\x8ds\x96\xda\x82\xc5\x8ew\x92\xe8\x82\xb3\x82\xea\x82\xbd\x89\xe6\x91\x9c[%s]"
    "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "ﾌｧｲﾙ[%s]から指定されたﾌｧｲﾙが見つかりません"
inline constexpr const char* SourceNotFound =
    "\xcc\xa7\xb2\xd9[%s]\x82\xa9\x82\xe7\x8ew\x92\xe8\x82\xb3\x82\xea\x82\xbd\xcc\xa7\xb2\xd9\x82\xaa\x8c\xa9\x82"
    "\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "外部ﾊﾞｯﾌｧ番号が範囲外です"
inline constexpr const char* BufferRange =
    "\x8aO\x95\x94\xca\xde\xaf\xcc\xa7\x94\xd4\x8d\x86\x82\xaa\x94\xcd\x88\xcd\x8aO\x82\xc5\x82\xb7";
// "ﾒﾓﾘが確保できませんでした"
inline constexpr const char* NoMemory =
    "\xd2\xd3\xd8\x82\xaa\x8am\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
}  // namespace sceneMsg
