#pragma once

// The size of the window (or the headless framebuffer) in pixels and its
// density. Phones report their real density; the desktop reports the
// display's, and headless runs the baseline 160.
namespace Screen {
int width();
int height();
float dpi();
void Set(int width, int height, float dpi);
}
