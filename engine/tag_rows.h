// The built-in tags, one row each (engine/tag_rows.cpp): the engine's tag table takes them.
#pragma once
#include <span>

#include "engine/script/tag_table.h"

std::span<const TagRow> builtInTagRows();
