// graphics_stack.h - the graphics stack started, stopped, rebuilt for a new
// screen mode and restored after a lost device.
//
// The stack is the device (engine/graphics) and everything made on it: the
// frame state and draw targets, images, fonts, the camera and lights, models.
// Starting it makes the camera follow the frame layer's draw target and area.
#pragma once

int InitializeGraphics();     // 0 or -1
void TerminateGraphics();
int ChangeScreenMode(int width, int height, int bits, int force, int refresh);   // 0
// Makes the device anew and every resource on it (textures rebuilt from their
// files or kept copies, fonts' caches emptied, the states and transforms set
// again): 0, or -1 when no device could be made (tried again at the next pump).
int RestoreGraphics();
// Restores the device when a present found it lost: 0 when there is nothing
// to do or it was restored, -1 while it cannot be restored yet.
int RestoreLostGraphics();
