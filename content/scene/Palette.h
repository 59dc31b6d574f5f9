#pragma once

class Engine;
class GameObject;
class InfiniteScroll;
class Painter;

// The colouring screen's picker: the tool strip down the left edge (seven
// tool icons bound to the painter's tool operations) and the palette column
// down the right (the carousel with its four swatch strips, the swatch
// templates, the palette, the glitter and pattern pictures, and the
// selection ring and edge fades over them). Both sit under `colouringPanel`
// as "ToolStrip" and "PaletteStrip", ColouringLayout::kBarWidth wide and
// the panel's full height, their contents between its top bar and the
// banner's space at the bottom. Call it once the
// painter exists (the carousel applies a swatch as soon as it starts) and
// before the buttons that must draw over the strips.
InfiniteScroll& BuildPalette(Engine& engine, GameObject& colouringPanel, Painter& painter);
