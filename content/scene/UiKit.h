#pragma once

#include "platform/core/Math.h"

#include <memory>
#include <string>

class Engine;
class GameObject;
class RectTransform;
class Image;
class Button;
class Toggle;
class Text;
struct Sprite;

// Small helpers for authoring the interface in code.
namespace UiKit {
// A UI object under `parent`, anchored at `anchor` (also its pivot), at
// `position` with `size`, in canvas units.
GameObject& Node(Engine& engine, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size);
// A UI object filling its parent.
GameObject& Fill(Engine& engine, const std::string& name, GameObject* parent);
RectTransform& RectOf(GameObject& object);
Image& AddImage(GameObject& object, std::shared_ptr<Sprite> sprite, Color color = Color::White(), bool preserveAspect = true);
// An image button: the image is the button's target graphic.
Button& AddButton(GameObject& object, std::shared_ptr<Sprite> sprite);
// An on/off switch: `offArt` shows while off, `onArt` is laid over it while on.
Toggle& AddToggle(Engine& engine, GameObject& object, std::shared_ptr<Sprite> offArt, std::shared_ptr<Sprite> onArt);
Text& AddText(GameObject& object, const std::string& text, float fontSize, Color color);
// A label that keeps the line breaks written into `text` and shrinks, down
// to `minFontSize`, until it fits its rectangle (FitText).
Text& AddFittedText(GameObject& object, const std::string& text, float fontSize, Color color, float minFontSize = 20);

// The ink of the words on panels, cards and pages.
inline const Color kInk {0.24f, 0.2f, 0.33f, 1};
// A fitted label in ink under `parent`: `size` canvas units, centred at
// `position` from the parent's centre.
Text& Label(Engine& engine, GameObject* parent, const std::string& name, Vector2 position, Vector2 size, const std::string& text,
    float fontSize);

// A wide button with a word on it, in the look of the game's round badges:
// `art` is a pill drawn for the button's shape (stretched over its
// rectangle, its shadow along the bottom), the word white over a copy of it
// in `shade` just beneath, shrunk to fit the pill's face. The labels are the
// children "<name>Label" and "<name>Shade".
struct WordButtonLabels {
    Text* label = nullptr;
    Text* shade = nullptr;
};
Button& AddWordButton(Engine& engine, GameObject& object, std::shared_ptr<Sprite> art, const std::string& word, float fontSize,
    Color shade, WordButtonLabels* labels = nullptr);
}
