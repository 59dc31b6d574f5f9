#include "canvas/Painter.h"

#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "canvas/StoredPictures.h"
#include "sound/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/RenderTexture.h"

namespace {
std::shared_ptr<Texture> Snapshot(int w, int h, const std::string& name)
{
    auto t = std::make_shared<Texture>(w, h, TextureFormat::ARGB32);
    t->name = name;
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = WrapMode::Clamp;
    return t;
}
}

// Each press keeps the canvas as it was before the press; at most MaxElement
// snapshots are kept, the oldest dropped first.
void Painter::SaveHistory()
{
    if (!OriginalTexture || !StarTexture || !FinalRendererTexture)
        return;
    int w = OriginalTexture->Width(), h = OriginalTexture->Height();
    std::shared_ptr<Texture> colour, star;
    if (SavedElement >= MaxElement && !DrawHistory.empty() && !StarDrawHistory.empty()
        && DrawHistory.front()->Width() == w && DrawHistory.front()->Height() == h
        && StarDrawHistory.front() != StarTexture) {
        // The history is full, so the oldest pair goes; its textures take the
        // new snapshot instead of two fresh canvas-sized allocations.
        colour = DrawHistory.front();
        star = StarDrawHistory.front();
        DrawHistory.erase(DrawHistory.begin());
        StarDrawHistory.erase(StarDrawHistory.begin());
        colour->name = "ImageHistory" + std::to_string(SavedElement);
        star->name = "StarHistory" + std::to_string(SavedElement);
        DrawHistory.push_back(colour);
        StarDrawHistory.push_back(star);
    } else {
        colour = Snapshot(w, h, "ImageHistory" + std::to_string(SavedElement));
        star = Snapshot(w, h, "StarHistory" + std::to_string(SavedElement));
        DrawHistory.push_back(colour);
        StarDrawHistory.push_back(star);
        if (SavedElement < MaxElement) {
            ++SavedElement;
        } else {
            DrawHistory.erase(DrawHistory.begin());
            StarDrawHistory.erase(StarDrawHistory.begin());
        }
    }
    star->SetPixels32(StarTexture->Pixels());
    star->Apply();
    RenderTexture::active = FinalRendererTexture.get();
    Graphics::ReadPixels(*colour, 0, 0, w, h, 0, 0);
    colour->Apply();
    RenderTexture::active = nullptr;
}

namespace {
void Play(SoundManager::Sound sound)
{
    if (SoundManager::instance)
        SoundManager::instance->PlaySfx(sound);
}
}

void Painter::Undo()
{
    Play(SoundManager::Undo);
    if (SavedElement <= 0 || DrawHistory.empty() || StarDrawHistory.empty())
        return;
    Graphics::Blit(*DrawHistory.back(), *FinalRendererTexture);
    StarTexture = StarDrawHistory.back();
    Graphics::Blit(*StarTexture, *StarRendererTexture);
    StarTexutrePixels = StarTexture->GetPixels32();
    DrawHistory.pop_back();
    StarDrawHistory.pop_back();
    --SavedElement;
}

void Painter::Clear()
{
    Play(SoundManager::TrashBin);
    if (!OriginalTexture || !StarTexture)
        return;
    Graphics::Blit(*OriginalTexture, *FinalRendererTexture);
    StarTexture->SetPixels32(DefaultStarPixels);
    StarTexture->Apply();
    StarTexutrePixels = DefaultStarPixels;
    Graphics::Blit(*StarTexture, *StarRendererTexture);
    DrawHistory.clear();
    StarDrawHistory.clear();
    SavedElement = 0;
}

void Painter::StorePicture()
{
    if (!m_ready || !OriginalTexture || !drawingTexture || !StarTexture)
        return;
    int w = OriginalTexture->Width(), h = OriginalTexture->Height();
    RenderTexture::active = FinalRendererTexture.get();
    Graphics::ReadPixels(*drawingTexture, 0, 0, w, h, 0, 0);
    drawingTexture->Apply();
    RenderTexture::active = nullptr;
    int id = GameManager::instance ? GameManager::instance->SelectedImageID : 0;
    WritePictureToStore(id, *drawingTexture, *StarTexture);
}

void Painter::Back()
{
    Play(SoundManager::SaveDraw);
    StorePicture();
    if (GameManager::instance)
        GameManager::instance->Stop();
    DrawHistory.clear();
    StarDrawHistory.clear();
    SavedElement = 0;
    if (AdManager::instance)
        AdManager::instance->ShowBanner();
}

// A child's colouring must survive the game being sent away or closed from
// the colouring screen: store it as the back operation would, and stay.
void Painter::OnApplicationPause(bool paused)
{
    if (paused)
        StorePicture();
}

void Painter::OnApplicationQuit() { StorePicture(); }
