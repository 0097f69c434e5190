// Setting up the subsystems once the main window is open, and connecting them: the graphics
// library on the window, the sound device, the interpreter's ways to the UI thread, the tag
// handlers of every subsystem and the message window of the game's kind.
#pragma once
#include <string>

// False after a reported start-up error (the sound device or the codecs). `audioOut` names the
// file that receives the mixed output (may be empty).
bool setUpSubsystems(bool vectorBlend, const std::string& audioOut);
// Stops the sound and hands the volumes back to the user settings.
void shutDownSubsystems();
