// CD drives in a build without libcdio: no drive opens. The CD player says why when a track is
// asked for (explainSilentCd), not when it looks for the game's disc at start-up.
#include "platform/cd_audio.h"

namespace platform {

bool cdDrivesAvailable() { return false; }

std::unique_ptr<CdDisc> openCdDrive(const std::string&) { return nullptr; }

}  // namespace platform
