// sounds.h - the show's side of the rules' effects and music: it plays each
// event as the rules make it, from the effects loaded (game/show/assets.h).
#pragma once

#include "game/rules/outside.h"

// Installs the show as what the rules' events play on (SetRuleShow).
void PlayRuleEventsAloud();
