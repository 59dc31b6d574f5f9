#pragma once

// How the portrait game fills a browser window. The frame is chosen once, when
// the page starts, from the window's size and density: the window's own shape
// when it is a portrait one the game lays out well, else the widest such
// shape, letterboxed; as many pixels as the screen shows, up to a budget.
// Later resizes (a turned phone, a browser bar coming and going) only refit
// the same frame into the window.
struct FitRules {
    // Width over height. The game lays out down to 2/5 (tall phones); wider
    // windows get the reference 9:16 shape with bars beside it.
    double narrowest = 0.4;
    double widest = 9.0 / 16.0;
    // The frame is drawn on the processor, so its cost grows with its pixels:
    // a phone's full 3x density would cost four times a 540 x 960 window's
    // frame. About a megapixel keeps phones near the desktop's frame times and
    // still sharp at 2x.
    double maxPixels = 1'000'000;
    // Desktop CSS pixels are 1/96 inch, but phones size theirs like Android's
    // 160 dpi baseline; the game's density-scaled sizes follow phones.
    double dpiPerCssPixel = 160;
};

struct FrameChoice {
    int width = 540;
    int height = 960;
    // Frame pixels per inch, for Screen::dpi().
    double dpi = 160;
};

// `cssWidth` x `cssHeight` is the window in CSS pixels; `devicePixelRatio`
// the device pixels per CSS pixel. Sizes that are not finite and positive
// give the 540 x 960 default.
[[nodiscard]] FrameChoice ChooseFrame(double cssWidth, double cssHeight, double devicePixelRatio, const FitRules& rules = {});

// Where the frame goes in the window, in CSS pixels: as large as fits with the
// frame's shape, centred, its edges on device pixels so it scales crisply.
struct CssRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
[[nodiscard]] CssRect FitFrame(double cssWidth, double cssHeight, double devicePixelRatio, int frameWidth, int frameHeight);
