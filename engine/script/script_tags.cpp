// Installs the scenario language: variables, conditions, waits, the mouse, labels and jumps.

#include <set>

#include "engine/engine.h"
#include "engine/script/conditions.h"
#include "engine/script/control_flow.h"
#include "engine/script/hooks.h"
#include "engine/script/input_events.h"
#include "engine/script/interpreter.h"
#include "engine/script/random.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/storage/system_values.h"

namespace {

void collectSystemVariables(SystemVariables& out) {
  const VariableStores& variables = engine().variables;
  for (const auto& [name, value] : variables.numbers)
    if (isSystemVariableName(name)) out.numbers.emplace_back(name, value);
  for (const auto& [name, value] : variables.strings)
    if (isSystemVariableName(name)) out.strings.emplace_back(name, value);
}

void restoreSystemVariables(const SystemVariables& in) {
  VariableStores& variables = engine().variables;
  for (const auto& [name, value] : in.numbers)
    if (!name.empty()) variables.numbers[name] = value;
  for (const auto& [name, value] : in.strings)
    if (!name.empty()) variables.strings[name] = value;
}

// Each name once per store, the string first: readers take the string when both exist.
void forEachVariable(InterpreterHooks::VariableVisitor visit, void* context) {
  const VariableStores& variables = engine().variables;
  std::set<std::string> names;
  for (const auto& entry : variables.numbers) names.insert(entry.first);
  for (const auto& entry : variables.strings) names.insert(entry.first);
  for (const std::string& name : names) {
    if (auto s = variables.strings.find(name); s != variables.strings.end())
      visit(context, name.c_str(), true, 0, s->second.c_str());
    if (auto n = variables.numbers.find(name); n != variables.numbers.end())
      visit(context, name.c_str(), false, n->second, "");
  }
}

}  // namespace

void registerScriptTags() {
  installTagHandlers(TagGroup::Script);
  gHooks.checkInterrupts = checkInterrupts;
  gHooks.clickWaitActive = [] { return engine().waits.clickWaitActive(); };
  gHooks.forEachVariable = forEachVariable;
  gSystemVariableAccess.collect = collectSystemVariables;
  gSystemVariableAccess.restore = restoreSystemVariables;
  gWindowEventHooks.suspendAutoClick = suspendAutoClick;
  engine().random.seedFromTime();
}
