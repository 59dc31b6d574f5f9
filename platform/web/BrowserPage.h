#pragma once

#include <string>

class Texture;

// The page the game runs in (web/index.html): its canvas, the data folder kept
// in IndexedDB, and what the page tells the game. Browser builds only.
namespace BrowserPage {

// The window's size in CSS pixels and its device pixels per CSS pixel.
struct WindowSize {
    double width = 0;
    double height = 0;
    double devicePixelRatio = 1;
};
WindowSize Window();

// Gives the canvas the frame's size and fits it into the window, now and on
// every later resize.
void SetUpCanvas(int frameWidth, int frameHeight);
// Shows the frame (rows bottom-up) on the canvas.
void Present(const Texture& frame);

// Mounts `folder` on IndexedDB and starts reading what earlier visits kept.
void StartStorage(const std::string& folder);
enum class StorageState { Loading, Ready, Failed };
StorageState Storage();
// Writes the folder's changes to IndexedDB soon; requests made while a write
// is under way are folded into one more write after it.
void SaveStorage();
// SaveStorage when a file of the folder changed since the last call; cheap
// enough for every frame.
void SaveStorageIfChanged();

// The page's query string as option words, e.g. "?seed=7&offline" gives
// "--seed 7 --offline" (only the options that mean something in a browser).
std::string QueryOptions();

// Seconds since the page began loading.
double SecondsSinceLoad();
}
