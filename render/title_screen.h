// The title screen: the title picture over the whole screen, the blinking
// "HIT ENTER KEY" prompt and the version banner.
#pragma once

void drawTitleScreen();
