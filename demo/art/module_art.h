// The extension module's screen art: the parts sheet "MENUITEM.GRD" (menu plates, slot frame,
// page tabs, digits and the calendar plate) and the settings panel in its plain and selected
// looks ("ENVITEMF.GRD", "ENVITEMT.GRD"), drawn at screen coordinates of an 800 x 600 screen;
// the map screen's icons and point labels ("maptip.GRD") and its map ("MAP_TOWN.GRD").
#pragma once
#include "demo/art/image_files.h"

Art menuItemSheet();
Art settingsPanel(bool selected);
Art mapTips();
Art townMap();
