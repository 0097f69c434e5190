// Start-up registration: each subsystem installs the handlers of its tag rows (installTagHandlers)
// and its implementations of the engine's interfaces. The shell calls every one of these once,
// after buildTagTable.
#pragma once

void registerScriptTags();   // variables, conditions, waits, mouse, labels and jumps
void registerSceneTags();    // backgrounds, buffers, sprites, transitions, effects
void registerMessageTags();  // message window, fonts, page ends, choices, text input, history
void registerAudioTags();    // PLAY
