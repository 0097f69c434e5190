// Feeds arbitrary bytes to the settings store's reader: a damaged file must load what it can and
// never read outside its text; what it loads must come back unchanged through the stored form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path nowhere("/nonexistent-nvq-fuzz");
  platform::SettingsStore store("FUZZ", nowhere);
  std::string text(reinterpret_cast<const char*>(data), size);
  store.loadText(text);
  platform::SettingsStore again("FUZZ", nowhere);
  again.loadText(store.text());
  if (again.text() != store.text()) std::abort();
  return 0;
}
