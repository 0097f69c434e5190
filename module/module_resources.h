// The resources the module carries for the engine: the main window's menu bar (menu 101) and the
// rename dialog (dialog 107), as the records of engine/shell/module_resource_records.h.
#pragma once
#include <cstdint>

#include "engine/shell/module_resource_records.h"

namespace lyre {

// The record of resource `id` of `kind` (moduleResource::KindMenu or KindDialog); null when the
// module has none. The records live as long as the module.
const void* moduleResourceRecord(uint32_t kind, uint32_t id);

}  // namespace lyre
