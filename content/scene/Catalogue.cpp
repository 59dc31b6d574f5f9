#include "app/ImageManager.h"
#include "app/OwnPageShelf.h"
#include "app/PictureLoader.h"
#include "content/scene/Assets.h"
#include "content/scene/SceneBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/services/ContentPaths.h"

#include <algorithm>
#include <filesystem>

namespace {
// The gallery position of the promotional entry. A built-in picture's
// number is its gallery position (stored colourings, the lock list know it
// by that), so this must never move; new pictures go after the last one.
constexpr size_t kPromotionIndex = 7;
// The pictures locked on a first launch (they open after a rewarded video),
// counted among the pictures alone so that the promotion is never one: the
// fish, the owl and the sailboat, at gallery positions 3, 10 and 12.
constexpr size_t kLockedPicturesAtFirstLaunch[] = {3, 9, 11};
const char* kPromotionUrl = "https://colourmeadow.org/games";
}

void BuildCatalogue(SceneParts& parts)
{
    namespace fs = std::filesystem;
    // Start-up reads only the files' headers; the pictures are decoded when
    // something shows them.
    PictureLoader& loader = parts.catalogue->gameObject().AddComponent<PictureLoader>();
    // The family's own pages follow the built-in pictures once their folder
    // has been read.
    parts.catalogue->gameObject().AddComponent<OwnPageShelf>();
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(ContentPaths::Resolve("pictures"), ec)) {
        if (entry.path().extension() == ".png")
            files.push_back(entry.path().filename().string());
    }
    if (ec || files.empty()) {
        Debug::Log("No pictures were found in " + ContentPaths::Resolve("pictures") + "; the gallery is empty");
        return;
    }
    // The files are numbered ("01-sun.png"), which gives the gallery order.
    std::sort(files.begin(), files.end());

    auto& entries = parts.catalogue->coloringImage;
    for (auto& file : files) {
        ImageManager::ColoringImage picture;
        picture.OriginImage = loader.AddPicture("pictures/" + file);
        entries.push_back(picture);
    }
    for (size_t i : kLockedPicturesAtFirstLaunch) {
        if (i < entries.size())
            entries[i].Locked = true;
    }
    ImageManager::ColoringImage promotion;
    promotion.OriginImage = loader.AddPicture("art/promo.png");
    promotion.Ads = true;
    promotion.URL = kPromotionUrl;
    entries.insert(entries.begin() + static_cast<long>(std::min(kPromotionIndex, entries.size())), promotion);

    // The cross-promoted games of the more-games page, in page order.
    struct Promoted {
        const char* icon;
        const char* name;
        const char* url;
    };
    // Sister games of the same family of apps, each with its own icon.
    const Promoted promoted[] = {
        {"art/game_jigsaw.png", "Meadow Jigsaw", "https://colourmeadow.org/jigsaw"},
        {"art/game_xylophone.png", "Meadow Xylophone", "https://colourmeadow.org/xylophone"},
        {"art/game_bubbles.png", "Meadow Bubbles", "https://colourmeadow.org/bubbles"},
    };
    for (const Promoted& game : promoted) {
        ImageManager::MoreGame more;
        more.Icon = Assets::SpriteAt(game.icon);
        more.GameName = game.name;
        more.GameURL = game.url;
        parts.catalogue->moreGame.push_back(more);
    }
}
