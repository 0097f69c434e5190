// Feeds arbitrary bytes to the checker's scenario scan: the encoding check, the tag cutting and
// the attribute split must stay inside the text, and every finding must name a place in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/check/scenario_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScannedScenario scenario;
  scenario.name = scenario.display = "FUZZ.TXT";
  std::vector<Finding> findings;
  scanScenario(std::string_view(reinterpret_cast<const char*>(data), size), scenario, findings);
  for (const Finding& finding : findings)
    if (finding.line < 1 || finding.column < 1) std::abort();
  for (const ScannedTag& tag : scenario.tags)
    if (tag.offset >= scenario.text.size() || tag.text.size() > scenario.text.size()) std::abort();
  return 0;
}
