// Text input: INPUT lets the player type a line into a field of the message window, with the
// system's input method for Japanese, and stores it in a string variable; VALCHGDLG asks the main
// window for the rename dialog. The input method's strings come from the UI thread. The engine
// owns the text input (`engine().textInput`).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

class Engine;

// The field being typed into; each INPUT starts a new one.
struct TextInputState {
  std::string text;          // what has been entered (at most `maxLength` bytes)
  std::string resultName;    // the string variable that receives it
  uint32_t maxLength = 20;   // bytes
  bool changed = false;      // an input-method conversion was confirmed since the last Return
  bool blinkOn = false;      // the cursor "_" is showing
  uint32_t blinkBase = 0;
};

class TextInput {
 public:
  TextInputState field;

  // UI thread (and the automation runner): the input method's finished text (a result string, or
  // plain typed text) and the composition in progress, both CP932. Results queue up until the
  // input step takes them; the composition replaces the previous one (empty: none in progress).
  // A result that follows a composition is a conversion the input method confirmed; one that
  // comes without any is plain typing.
  void addResult(const std::string& sjis);
  void setComposition(const std::string& sjis);
  std::string composition();
  // Game thread: the results that have queued up, which are then gone. `confirmed` (optional)
  // tells whether the last of them was a confirmed conversion.
  std::string takeResults(bool* confirmed = nullptr);

 private:
  std::mutex imeLock_;
  std::string pendingResults_;
  std::string composition_;
  bool composedSinceResult_ = false;
  bool lastResultConfirmed_ = false;
};

constexpr uint32_t kMaxInputBytes = 260;
// Window messages the text input posts to the main window.
constexpr uint32_t kImeNotify = 642;            // WM_IME_NOTIFY
constexpr uint32_t kImeOpenStatusWindow = 2;    // IMN_OPENSTATUSWINDOW
constexpr uint32_t kImeCloseStatusWindow = 1;   // IMN_CLOSESTATUSWINDOW
constexpr uint32_t kRenameDialogMessage = 32775;  // WM_APP + 7
constexpr size_t kRenameBlockSize = 256;

int32_t tagInput(Engine& engine, char* tagText);      // INPUT (4132): opens the field, code 4133
int32_t inputStep(Engine& engine, char* tagText);     // 4133: one step of the running input
int32_t tagValChgDlg(Engine& engine, char* tagText);  // VALCHGDLG (4135)

// Cuts `text` to at most `maxBytes` without splitting a two-byte character.
void cutToLength(std::string& text, size_t maxBytes);
// Removes the last character (one or two bytes) of CP932 `text`.
void removeLastCharacter(std::string& text);
