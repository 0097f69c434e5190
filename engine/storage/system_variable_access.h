// How the system-values file reaches the script's variables, which live in the script engine
// above this library: the script engine's variable stores implement it. Called at start-up, on
// the game thread after saves and loads, and at exit (the game thread has ended by then).
#pragma once
#include "engine/storage/system_values.h"

class SystemVariableAccess {
 public:
  virtual ~SystemVariableAccess() = default;
  // Appends every variable whose name begins with "_".
  virtual void collect(SystemVariables& out) = 0;
  // Inserts them, replacing variables of the same names.
  virtual void restore(const SystemVariables& in) = 0;
};

// Without the variable stores the file keeps no variables and restores none.
class NullSystemVariableAccess : public SystemVariableAccess {
 public:
  void collect(SystemVariables&) override {}
  void restore(const SystemVariables&) override {}
};
