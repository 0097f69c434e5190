/*
 * Files what the engine hands over into one process-wide record, each value under the type of its
 * field, so that the module can call engine functions and reach engine pictures through
 * engineLinks(). ModuleLink tries storeEngineLink first with each number it gets; false tells it
 * that the number is not a value to keep but a question to the module. Values are kept as given,
 * and a field stays null or 0 until its link arrives, so a link must be stored before code uses
 * its field.
 */
#include "module/engine_links.h"

#include <type_traits>

namespace lyre {

namespace {

// The field's own type picks the conversion, so one call form serves function pointers, data
// pointers and plain numbers alike.
template <typename Slot>
void keep(Slot& slot, intptr_t value) {
  // The choice has to be made at compile time: a static_cast from an integer to a pointer type
  // would not compile, and the branch not taken is never instantiated.
  if constexpr (std::is_pointer_v<Slot>) {
    // Only the address is kept. The pictures and records stay the engine's, so they must outlive
    // their use here, and later changes to them show through. The cast checks nothing: the field's
    // type must match the engine's side exactly.
    slot = reinterpret_cast<Slot>(value);
  } else {
    // Reached by loadMessage and vectorBlend, the two fields that are not pointers; both are 32
    // bits wide, so a wider value is narrowed.
    slot = static_cast<Slot>(value);
  }
}

}  // namespace

// Built on the first call with the defaults from the struct; later calls return the same object,
// so a stored link is seen by the whole module at once.
EngineLinks& engineLinks() {
  static EngineLinks links;
  return links;
}

bool storeEngineLink(uint32_t n, intptr_t value) {
  EngineLinks& e = engineLinks();
  // A new link needs its constant, its field and a case here; without the case its value is
  // dropped and ModuleLink goes on to treat the number as a question. Storing a number again
  // replaces the earlier value.
  switch (n) {
    case engineLink::Trace: keep(e.trace, value); return true;
    case engineLink::SaveGame: keep(e.saveGame, value); return true;
    case engineLink::LoadMessage: keep(e.loadMessage, value); return true;
    case engineLink::SetCommandCode: keep(e.setCommandCode, value); return true;
    case engineLink::SetMode: keep(e.setMode, value); return true;
    case engineLink::SetState: keep(e.setState, value); return true;
    case engineLink::GetCommandCode: keep(e.getCommandCode, value); return true;
    case engineLink::GetMode: keep(e.getMode, value); return true;
    case engineLink::ClearInput: keep(e.clearInput, value); return true;
    case engineLink::ReadInput: keep(e.readInput, value); return true;
    case engineLink::MarkDirty: keep(e.markDirty, value); return true;
    case engineLink::ReadResource: keep(e.readResource, value); return true;
    case engineLink::FindKey: keep(e.findKey, value); return true;
    case engineLink::ReadValue: keep(e.readValue, value); return true;
    case engineLink::SetStringVariable: keep(e.setStringVariable, value); return true;
    case engineLink::SetNumericVariable: keep(e.setNumericVariable, value); return true;
    case engineLink::GetVariable: keep(e.getVariable, value); return true;
    case engineLink::RequestRedraw: keep(e.requestRedraw, value); return true;
    case engineLink::RedrawRequested: keep(e.redrawRequested, value); return true;
    case engineLink::ShadowText: keep(e.shadowText, value); return true;
    case engineLink::SetMessageSpeed: keep(e.setMessageSpeed, value); return true;
    case engineLink::GetMessageSpeed: keep(e.getMessageSpeed, value); return true;
    case engineLink::SetTransitionSetting: keep(e.setTransitionSetting, value); return true;
    case engineLink::GetTransitionSetting: keep(e.getTransitionSetting, value); return true;
    case engineLink::SetMusicVolume: keep(e.setMusicVolume, value); return true;
    case engineLink::GetMusicVolume: keep(e.getMusicVolume, value); return true;
    case engineLink::SetEffectVolume: keep(e.setEffectVolume, value); return true;
    case engineLink::GetEffectVolume: keep(e.getEffectVolume, value); return true;
    case engineLink::SetVoiceVolume: keep(e.setVoiceVolume, value); return true;
    case engineLink::GetVoiceVolume: keep(e.getVoiceVolume, value); return true;
    case engineLink::SetMessageSkip: keep(e.setMessageSkip, value); return true;
    case engineLink::GetMessageSkip: keep(e.getMessageSkip, value); return true;
    case engineLink::SetMessageFont: keep(e.setMessageFont, value); return true;
    case engineLink::GetMessageFont: keep(e.getMessageFont, value); return true;
    case engineLink::GiveWindowFont: keep(e.giveWindowFont, value); return true;
    case engineLink::AskYesNo: keep(e.askYesNo, value); return true;
    case engineLink::GlidePointer: keep(e.glidePointer, value); return true;
    case engineLink::ScreenPicture: keep(e.screenPicture, value); return true;
    case engineLink::BackLayer: keep(e.backLayer, value); return true;
    case engineLink::ScenePicture: keep(e.scenePicture, value); return true;
    case engineLink::SnapshotPicture: keep(e.snapshotPicture, value); return true;
    case engineLink::Configuration: keep(e.config, value); return true;
    case engineLink::MainWindow: keep(e.mainWindow, value); return true;
    case engineLink::VectorBlend: keep(e.vectorBlend, value); return true;
    // Unlike most data links this one is written through: the map screen puts the next scenario's
    // file name into the engine's 32-byte buffer.
    case engineLink::ScenarioName: keep(e.scenarioName, value); return true;
    case engineLink::ScreenTextSurface: keep(e.screenText, value); return true;
    // For example, 47 ends here, and ModuleLink then answers with the map screen's handler.
    default: return false;
  }
}

}  // namespace lyre
