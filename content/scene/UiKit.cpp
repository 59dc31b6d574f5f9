#include "content/scene/UiKit.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace UiKit {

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

}
