#pragma once

#include <string>
#include <vector>

// What the program that hosts the game tells it about files: the data folder
// it keeps everything in, and the files a person dropped on its window.
// Every function may be called from any thread.
namespace HostFiles {
// The data folder (--data-dir), or empty when there is none: unit tests and
// tools that build the scene without the program, where the game then keeps
// nothing but the preference store.
std::string DataFolder();
void SetDataFolder(std::string folder);

// A file dropped on the window, by its full path, for the game to take.
void PostDrop(std::string path);
// The drops posted since the last call, oldest first.
std::vector<std::string> TakeDrops();
}
