#pragma once

#include <string>

// Facts about the running application and what it may ask of the device.
namespace Application {
// "Colour Meadow"
const std::string& productName();
// The package name the store knows the game by.
const std::string& identifier();
// Hands a link to the device (browser or store); empty links are ignored.
void OpenURL(const std::string& url);
// Whether the network looks usable.
bool IsInternetReachable();
// Asks the program to stop after the current frame.
void Quit();
bool IsQuitRequested();
void ClearQuitRequest();
}
