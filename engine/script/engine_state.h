// The engine state record: the interpreter's shared state. The reader's fields, the engine state
// word, the pause request, the update region and the typing state live here; other subsystems
// keep their own records (variables, input, scene, message window, sound). The engine owns it
// (`engine().state`).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/resources.h"

// Command codes of the engine state word's low half.
namespace code {
constexpr uint16_t Open = 0, Next = 1, ReadText = 2, TypeText = 3, ReadTag = 4;
constexpr uint16_t Background = 4101, MsgClose = 4102, Br = 4103, P = 4104, Wait = 4105, A = 4106,
                   Set = 4107, Erase = 4108, Select = 4109, MsgOpen = 4110, Choosing = 4111,
                   EndIf = 4112, Else = 4113, If = 4114, Play = 4115, Show = 4116, MakeBuf = 4117,
                   EraseBuf = 4118, BgCopy = 4119, BgLoad = 4120, Font = 4121, FontEnd = 4122,
                   System = 4123, Locate = 4124, Char = 4125, BackgroundFade = 4126,
                   CharFade = 4127, Flash = 4128, Kick = 4129, On = 4130, Effect = 4131,
                   Input = 4132, Inputting = 4133, Button = 4134, ValChgDlg = 4135, FileChk = 4136,
                   Talk = 4137, Comment = 4138, Const = 4139, Mouse = 4140, CharAlias = 4141,
                   Return = 4142, ChgMode = 4143, SetTimer = 4144, GetTimer = 4145;
constexpr uint16_t Debug = 4997, Test = 4998;
constexpr uint16_t ModuleTagFirst = 4500, ModuleTagLast = 4529;
constexpr uint16_t ParkedForScreen = 5000, ModuleStep = 5001, ParkedForMenuScreen = 6000,
                   Stopped = 6001;
}  // namespace code

// A corner rectangle (left, top, right, bottom), as window-system calls and regions take it.
struct CornerRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The update region: the part of the window that changed during the step. Presentation only
// copies its bounding box, so the box is what is kept.
struct UpdateRegion {
  CornerRect box;
  void add(const CornerRect& r);
  void clear() { box = {}; }
  bool empty() const { return box.empty(); }
};

using ScreenHandler = int32_t (*)(int32_t argument);

struct FontRecord {
  std::array<char, 256> face{};
  int32_t height = 0;
  int32_t weight = 0;
};

// A screen region that clips nothing, for runs that have not set the screen's size.
inline constexpr CornerRect kWholeScreen{0, 0, INT32_MAX, INT32_MAX};

struct EngineState {
  // Forgets what a run of the game thread left here (the scenario, the reader's positions, the
  // state word, the pause request, the typing), keeping the fonts and the screen handlers: the
  // start-up does this before it starts the game thread, and a test before each run.
  void prepareNewRun();

  // Reader fields.
  std::unique_ptr<ResourceBlock> scenarioText;  // the current file, NUL-terminated
  uint32_t blockSize = 0;
  uint32_t textLength = 0;  // bytes before the NUL that ends the text, measured once per text
  // No " -->" starts at or after this offset: a comment search that failed is not run again.
  uint32_t noCommentEndFrom = UINT32_MAX;
  uint32_t readPos = 0;                          // offset into the scenario text
  std::array<char, 32> scenarioRef{};            // "FILE" or "FILE#LABEL", at most 31 bytes
  std::array<char, 32> previousScenarioName{};
  std::array<char, 32> openFileName{};           // the file whose text is loaded now
  int32_t firstTextFlag = 0;
  uint32_t resumeOffset = 0;
  std::array<char, 1024> commandBuffer{};
  std::map<std::string, uint32_t> labelIndex;
  std::vector<uint32_t> lineStarts;  // where each line of the text starts, for messages that name it
  uint32_t pieceOffset = 0;          // the text run or tag read last: the one being executed
  // Counts the text runs and tags read: the automation tells from it whether a click led anywhere.
  std::atomic<uint32_t> piecesRead{0};
  std::string openingFrom;           // while a scenario is opened: the place of the tag that asked


  // Conditional-block state: 0 none, 1 running a true branch, 2 skipping, 3 after a true branch.
  int32_t conditionState = 0;
  uint32_t blockOpenedAt = UINT32_MAX;  // offset of the last IF in the open file, for its place

  // Interpreter fields.
  std::atomic<uint32_t> stateWord{0};  // low 16 bits command code, high 16 bits engine mode
  std::mutex pauseLock;
  std::condition_variable pauseChanged;  // under pauseLock
  int32_t pauseRequest = 0;            // 0 run, 1 requested, 2 the game thread has stopped
  std::atomic<int32_t> redrawRequest{0};
  std::atomic<bool> minimised{false};
  UpdateRegion updateRegion;  // the game thread's
  // Set by other threads (a video that ended over the picture): the game thread's next
  // presentation shows the whole screen again.
  std::atomic<bool> wholeScreenAsked{false};
  // Presentation is clipped to it (SYSTEM VIEWRECT=); the game thread starts it as the screen.
  CornerRect screenRegion{kWholeScreen};
  std::atomic<int32_t> textSkipFlag{0};
  uint32_t typingOffset = 0;
  bool runOverflowTraced = false;  // the run being typed was traced for leaving the window
  uint32_t lastCharTime = 0;
  bool lastCharTimeTaken = false;
  uint16_t resumeCode = 1;
  int32_t savedWindowOpen = 0;
  std::array<ScreenHandler, 16> screenHandlers{};  // modes 2, 3, 9, 10 and links 47-58
  FontRecord defaultFont;
  FontRecord messageFont;
};
