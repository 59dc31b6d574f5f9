#pragma once

#include <memory>
#include <optional>
#include <string>

class Texture;

// A coloured picture is kept as two strings of the preference store: its
// colour layer under ColourLayerKey(N) and its star layer under
// StarLayerKey(N), each a PNG (all four channels) in Base64.

// The store keys of picture N's colour layer and star layer.
std::string ColourLayerKey(int pictureNumber);
std::string StarLayerKey(int pictureNumber);

// Stores `texture` under `tag` and flushes the store at once.
void WriteTextureToStore(const std::string& tag, const Texture& texture);
// Stores a whole colouring, the colour layer and then the star layer, under
// their keys. The two are encoded side by side and flushed
// in one go, so a crash never leaves one layer newer than the other.
void WritePictureToStore(int pictureNumber, const Texture& colourLayer, const Texture& starLayer);
// The same without holding up the frame: both layers are copied now, encoded
// on a thread of their own and written by the store's background write. The
// store reads the new picture at once (a read before the encode is done waits
// for it), quitting waits for it, and a layer that cannot be encoded leaves
// the stored copy as it was (logged).
void WritePictureToStoreSoon(int pictureNumber, const Texture& colourLayer, const Texture& starLayer);
// The same with a colour layer that nothing changes any more (a fresh read-back),
// kept as it is instead of copied.
void WritePictureToStoreSoon(int pictureNumber, std::shared_ptr<const Texture> colourLayer, const Texture& starLayer);
// The texture stored under `tag`, or none when the key is missing or empty,
// its text is not Base64 of a PNG, or the PNG is far larger than the
// colouring canvas (IsStoredLayerSizeUsable); each refusal is reported with
// one log line.
[[nodiscard]] std::unique_ptr<Texture> ReadTextureFromStore(const std::string& tag);

// Set (to 1) once picture N has been coloured all over and celebrated, until
// the picture is cleared; the gallery marks its tile with a star.
std::string FinishedKey(int pictureNumber);

// The colouring canvas's size in pixels: its drawing area once the room for
// the banner is taken off, the size the canvas stores its layers at. Known
// from the scene before the colouring screen has ever been shown.
// std::nullopt when the scene has no colouring canvas.
struct CanvasSize {
    int width = 0;
    int height = 0;
};
[[nodiscard]] std::optional<CanvasSize> ColouringCanvasSize();

// A stored layer is read only while it is at most twice the canvas's width
// and twice its height. One much larger was stored on a very different
// screen, or is damaged or hostile, and decoding it could take all of a
// phone's memory (a 16384 x 16384 layer is 1 GiB of pixels); one smaller is
// stretched to the canvas. Without a canvas, any size the codec takes is
// usable.
[[nodiscard]] bool IsStoredLayerSizeUsable(int width, int height, std::optional<CanvasSize> canvas);

// What reading a stored layer needs, copied out of the store and the scene
// on the frame loop's thread, so that the decoding can run on any thread.
struct StoredLayer {
    std::string tag;
    // The Base64 text as stored; empty when the key is missing.
    std::string text;
    std::optional<CanvasSize> canvas;
};
// The frame loop's thread only: the store and the scene are read.
[[nodiscard]] StoredLayer TakeStoredLayer(const std::string& tag);
// The layer at its own size; none as ReadTextureFromStore. Any thread.
[[nodiscard]] std::unique_ptr<Texture> DecodeStoredLayer(const StoredLayer& layer);
// A gallery thumbnail of a stored colour layer: the part of it where a
// picture whose width is `pictureAspect` times its height sits (the canvas
// fits the line art inside itself, centred; 0 or less keeps the whole
// layer), shrunk to fit inside maxWidth x maxHeight pixels. Decoded as it is
// shrunk, so memory never holds the whole layer. None as
// ReadTextureFromStore. Any thread.
[[nodiscard]] std::unique_ptr<Texture> DecodeStoredThumbnail(const StoredLayer& layer, float pictureAspect, int maxWidth, int maxHeight);
