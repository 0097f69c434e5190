// Installs the scenario language: variables, conditions, waits, the mouse, labels and jumps.

#include "engine/engine.h"
#include "engine/script/conditions.h"
#include "engine/script/control_flow.h"
#include "engine/script/input_events.h"
#include "engine/script/interpreter.h"
#include "engine/script/random.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/storage/system_variable_access.h"

namespace {

// The system-values file's way to the running engine's variables.
class StoredSystemVariables : public SystemVariableAccess {
 public:
  void collect(SystemVariables& out) override {
    const VariableStores& variables = engine().variables;
    for (const auto& [name, value] : variables.numbers)
      if (isSystemVariableName(name)) out.numbers.emplace_back(name, value);
    for (const auto& [name, value] : variables.strings)
      if (isSystemVariableName(name)) out.strings.emplace_back(name, value);
  }
  void restore(const SystemVariables& in) override {
    VariableStores& variables = engine().variables;
    for (const auto& [name, value] : in.numbers)
      if (!name.empty()) variables.numbers[name] = value;
    for (const auto& [name, value] : in.strings)
      if (!name.empty()) variables.strings[name] = value;
  }
};
StoredSystemVariables storedSystemVariables;  // holds nothing: one serves every engine

}  // namespace

void registerScriptTags() {
  installTagHandlers(TagGroup::Script);
  engine().systemVariables.install(storedSystemVariables);
  engine().random.seedFromTime();
}
