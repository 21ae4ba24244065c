// "ztogg.dll": the older player, the channels of "ztogg2.dll" without Fade.
#include "outside/ztogg2/player_entries.h"
