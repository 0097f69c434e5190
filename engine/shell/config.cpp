/*
 * Provides the single definition of the global configuration object gConfig.
 */
#include "engine/shell/config.h"

Config gConfig;
