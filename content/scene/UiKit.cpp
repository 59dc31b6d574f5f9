/*
 * Builds interface objects from the engine's components, so that a screen's builder gives only
 * place, art and words. Node and Fill create an object with its RectTransform; the Add functions
 * put components on an object that already exists and return a reference to what they added.
 * Larger pieces are composed of smaller ones: a word button is an image button with two filled
 * children, each holding a fitted text.
 */
#include "content/scene/UiKit.h"

#include "content/scene/FitText.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace UiKit {

// Both anchors sit on one point, so sizeDelta is the size itself. As the pivot is that point too,
// anchor {0.5, 1} with position {0, -8} hangs the object's top edge 8 units below its parent's.
GameObject& Node(Engine& engine, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size)
{
    GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
    RectTransform& rt = RectOf(o);
    rt.anchorMin = anchor;
    rt.anchorMax = anchor;
    rt.pivot = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

GameObject& Fill(Engine& engine, const std::string& name, GameObject* parent)
{
    GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
    RectOf(o).Stretch();
    return o;
}

RectTransform& RectOf(GameObject& object)
{
    auto* rt = object.transformAs<RectTransform>();
    assert(rt && "interface objects are made with a RectTransform");
    return *rt;
}

Image& AddImage(GameObject& object, std::shared_ptr<Sprite> sprite, Color color, bool preserveAspect)
{
    Image& image = object.AddComponent<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    image.preserveAspect = preserveAspect;
    return image;
}

Button& AddButton(GameObject& object, std::shared_ptr<Sprite> sprite)
{
    Image& image = AddImage(object, std::move(sprite));
    Button& button = object.AddComponent<Button>();
    button.targetGraphic = &image;
    return button;
}

Toggle& AddToggle(Engine& engine, GameObject& object, std::shared_ptr<Sprite> offArt, std::shared_ptr<Sprite> onArt)
{
    Image& background = AddImage(object, std::move(offArt));
    Toggle& toggle = object.AddComponent<Toggle>();
    toggle.targetGraphic = &background;
    GameObject& mark = Fill(engine, object.name + "Mark", &object);
    Image& markImage = AddImage(mark, std::move(onArt));
    // The mark covers the whole switch, so it must leave pointer hits to the background under it.
    markImage.raycastTarget = false;
    toggle.graphic = &markImage;
    toggle.SetIsOnWithoutNotify(false);
    return toggle;
}

Text& AddText(GameObject& object, const std::string& text, float fontSize, Color color)
{
    Text& t = object.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

Text& AddFittedText(GameObject& object, const std::string& text, float fontSize, Color color, float minFontSize)
{
    Text& label = AddText(object, text, fontSize, color);
    FitText& fit = object.AddComponent<FitText>();
    fit.maxFontSize = fontSize;
    // A font size below the minimum lowers the minimum too: 16 with the default 20 gives 16 for
    // both, so the range is never inverted.
    fit.minFontSize = std::min(minFontSize, fontSize);
    return label;
}

Text& Label(Engine& engine, GameObject* parent, const std::string& name, Vector2 position, Vector2 size, const std::string& text,
    float fontSize)
{
    GameObject& o = Node(engine, name, parent, {0.5f, 0.5f}, position, size);
    return AddFittedText(o, text, fontSize, kInk);
}

Button& AddWordButton(Engine& engine, GameObject& object, std::shared_ptr<Sprite> art, const std::string& word, float fontSize,
    Color shade, WordButtonLabels* labels)
{
    Button& button = AddButton(object, std::move(art));
    // The cast holds because AddButton has just made an Image the target graphic. AddImage keeps
    // the art's proportions by default, which would stop the pill from stretching.
    static_cast<Image*>(button.targetGraphic)->preserveAspect = false;
    // The pill's face, clear of its round ends and of the rim and shadow below.
    const Vector2 faceMin {0.12f, 0.2f};
    const Vector2 faceMax {0.88f, 0.86f};
    // The shade goes first, so that the white word is drawn over it.
    const struct {
        const char* suffix;
        Color colour;
        float drop;
        Text** out;
    } layers[] = {{"Shade", shade, 0.035f, labels ? &labels->shade : nullptr}, {"Label", Color::White(), 0, labels ? &labels->label : nullptr}};
    // This is the real height only where the anchors coincide, as Node sets them. At 100 units
    // high, the shade drops by 3.5.
    const float height = RectOf(object).sizeDelta.y;
    for (auto& layer : layers) {
        GameObject& o = Fill(engine, object.name + layer.suffix, &object);
        RectTransform& rt = RectOf(o);
        rt.SetAnchors(faceMin, faceMax);
        rt.anchoredPosition = {0, -layer.drop * height};
        Text& text = AddFittedText(o, word, fontSize, layer.colour);
        if (layer.out)
            *layer.out = &text;
    }
    return button;
}

}
