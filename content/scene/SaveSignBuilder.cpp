#include "content/scene/SaveSignBuilder.h"

#include "content/scene/Assets.h"
#include "content/scene/UiKit.h"
#include "glow/SaveSign.h"
#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace UiKit;

namespace {
// The white frame round the flying picture, a share of its width and of
// its height: about the same border on a portrait screen.
constexpr Vector2 kFrame {0.04f, 0.0225f};
// The badge on the icon's lower right, shares of the icon's size.
constexpr float kBadge = 0.5f;
constexpr Vector2 kBadgePlace {-0.12f, 0.14f};
// A warm white, like photo paper.
constexpr Color kPaper {1, 0.99f, 0.96f, 1};

// A part that shows but never takes the pointer.
Image& Look(GameObject& object, std::shared_ptr<Sprite> sprite, Color color, bool preserveAspect)
{
    Image& image = AddImage(object, std::move(sprite), color, preserveAspect);
    image.raycastTarget = false;
    return image;
}

GameObject& Centred(Engine& e, const char* name, GameObject& parent, Vector2 anchor, Vector2 position, float size)
{
    GameObject& object = Node(e, name, &parent, anchor, position, {size, size});
    RectOf(object).pivot = {0.5f, 0.5f};
    return object;
}
}

SaveSign& BuildSaveSign(Engine& e, GameObject& screen, const SaveSignPlace& place)
{
    GameObject& root = Fill(e, "SaveSign", &screen);
    CanvasGroup& group = root.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    group.interactable = false;
    SaveSign& sign = root.AddComponent<SaveSign>();
    sign.Group = &group;

    GameObject& photo = Centred(e, "Photo", root, {0.5f, 0.5f}, {0, 0}, 100);
    Look(photo, Assets::WhiteSprite(), kPaper, false);
    sign.Photo = &RectOf(photo);
    GameObject& picture = Fill(e, "Picture", &photo);
    RectOf(picture).SetAnchors(kFrame, Vector2 {1, 1} - kFrame);
    RawImage& raw = picture.AddComponent<RawImage>();
    raw.raycastTarget = false;
    sign.Picture = &raw;

    // Over the picture, which at first looks like the screen itself: the
    // flash goes off on the moment it was taken.
    GameObject& flash = Fill(e, "Flash", &root);
    sign.Flash = &Look(flash, Assets::WhiteSprite(), Color::White(), false);

    // Over both: the picture flies in behind the icon, smaller than it, so
    // it goes into the gallery rather than on top of it.

    GameObject& album = Centred(e, "Album", root, place.anchor, place.position, place.size);
    Look(album, Assets::SpriteAt("art/glow_album.png"), Color::White(), true);
    sign.Album = &RectOf(album);
    const Vector2 badgePlace = kBadgePlace * place.size;
    GameObject& tick = Centred(e, "Tick", album, {1, 0}, badgePlace, place.size * kBadge);
    Look(tick, Assets::SpriteAt("art/glow_saved.png"), Color::White(), true);
    sign.Tick = &tick;
    GameObject& no = Centred(e, "NotSaved", album, {1, 0}, badgePlace, place.size * kBadge);
    Look(no, Assets::SpriteAt("art/glow_not_saved.png"), Color::White(), true);
    sign.NotSavedMark = &no;

    for (GameObject* part : {&flash, &photo, &album, &tick, &no})
        part->SetActive(false);
    return sign;
}
