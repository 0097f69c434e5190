/*
 * Defines a process-wide configuration record that starts with the header's defaults.
 */
#include "engine/core/config.h"

Config gConfig;
