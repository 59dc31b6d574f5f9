#pragma once

#include <memory>
#include <string>

class Texture;

// A coloured picture is kept as two strings of the preference store: its
// colour layer under "image_N" and its star layer under "startexture_N",
// each a PNG (all four channels) in Base64.

// Stores `texture` under `tag` and flushes the store at once.
void WriteTextureToStore(const std::string& tag, const Texture& texture);
// Stores a whole colouring, the colour layer under "image_N" and then the star
// layer under "startexture_N". The two are encoded side by side and flushed
// in one go, so a crash never leaves one layer newer than the other.
void WritePictureToStore(int pictureNumber, const Texture& colourLayer, const Texture& starLayer);
// The texture stored under `tag`, or none when the key is missing or empty,
// or its text is not Base64 of a PNG (reported with one log line).
[[nodiscard]] std::unique_ptr<Texture> ReadTextureFromStore(const std::string& tag);

// Set (to 1) once picture N has been coloured all over and celebrated, until
// the picture is cleared; the gallery marks its tile with a star.
std::string FinishedKey(int pictureNumber);
