/*
 * Keeps the screen size and density in file-level variables that Set replaces together and the
 * accessors read.
 */
#include "platform/core/Screen.h"

namespace {
int g_width = 540;
int g_height = 960;
float g_dpi = 160;
}

namespace Screen {
int width() { return g_width; }
int height() { return g_height; }
float dpi() { return g_dpi; }
void Set(int w, int h, float d)
{
    g_width = w;
    g_height = h;
    g_dpi = d;
}
}
