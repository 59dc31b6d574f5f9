#include "canvas/Painter.h"

#include "ads/AdManager.h"
#include "canvas/StoredPictures.h"
#include "sound/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/services/Services.h"

#include <algorithm>
#include <cstring>

void Painter::PaintedBox::Add(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    if (right <= left || top <= bottom)
        return;
    if (x1 <= x0 || y1 <= y0) {
        *this = {left, bottom, right, top};
        return;
    }
    x0 = std::min(x0, left);
    y0 = std::min(y0, bottom);
    x1 = std::max(x1, right);
    y1 = std::max(y1, top);
}

// The canvas as it is before a press, taken when the press begins and kept
// by CommitHistory only if the press changes something. A press still open
// ends first.
void Painter::SaveHistory()
{
    if (!OriginalTexture || !StarTexture || !FinalRendererTexture)
        return;
    CommitHistory();
    int w = OriginalTexture->Width(), h = OriginalTexture->Height();
    auto fits = [w, h](const std::shared_ptr<Texture>& t) { return t && t->Width() == w && t->Height() == h; };
    if (!fits(m_pressColour))
        m_pressColour = MakeCanvasTexture(w, h, "");
    // After an undo the live star layer is a former snapshot; never write into it.
    if (!fits(m_pressStar) || m_pressStar == StarTexture)
        m_pressStar = MakeCanvasTexture(w, h, "");
    m_pressColour->name = "ImageHistory" + std::to_string(SavedElement);
    m_pressStar->name = "StarHistory" + std::to_string(SavedElement);
    m_pressStar->SetPixels32(StarTexture->Pixels());
    m_pressStar->Apply();
    RenderTexture::active = FinalRendererTexture.get();
    Graphics::ReadPixels(*m_pressColour, 0, 0, w, h, 0, 0);
    m_pressColour->Apply();
    RenderTexture::active = nullptr;
    m_pressOpen = true;
    m_painted = {};
}

// Whether the colour layer or the working star layer differs from the
// press's snapshot. Paint lands only inside the painted box, so only that is
// compared; a real change usually shows in its first row.
bool Painter::PressChangedCanvas() const
{
    static_assert(sizeof(Color32) == 4, "pixels are compared as bytes");
    const int w = m_pressColour->Width(), h = m_pressColour->Height();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (FinalRendererTexture->Width() != w || FinalRendererTexture->Height() != h || StarTexutrePixels.size() != count
        || m_pressStar->Pixels().size() != count) {
        Debug::Log("The canvas changed size during a press; the press is kept as an undo step");
        return true;
    }
    const int x0 = std::clamp(m_painted.x0, 0, w), x1 = std::clamp(m_painted.x1, 0, w);
    const int y0 = std::clamp(m_painted.y0, 0, h), y1 = std::clamp(m_painted.y1, 0, h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(Color32);
    const Color32* colour = FinalRendererTexture->Pixels().data();
    const Color32* colourBefore = m_pressColour->Pixels().data();
    const Color32* star = StarTexutrePixels.data();
    const Color32* starBefore = m_pressStar->Pixels().data();
    for (int y = y0; y < y1; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x0);
        if (std::memcmp(colour + at, colourBefore + at, bytes) != 0 || std::memcmp(star + at, starBefore + at, bytes) != 0)
            return true;
    }
    return false;
}

// At most MaxElement steps are kept, the oldest dropped first; its textures
// take the next press's snapshot. A press that changed nothing leaves the
// history as it was, the oldest step included.
void Painter::CommitHistory()
{
    if (!m_pressOpen)
        return;
    m_pressOpen = false;
    if (!FinalRendererTexture || !m_pressColour || !m_pressStar || !PressChangedCanvas()) {
        // A press that changed nothing is no step of the record either.
        m_recordStep.reset();
        return;
    }
    DrawHistory.push_back(std::move(m_pressColour));
    StarDrawHistory.push_back(std::move(m_pressStar));
    if (SavedElement < MaxElement) {
        ++SavedElement;
    } else {
        m_pressColour = DrawHistory.front();
        m_pressStar = StarDrawHistory.front();
        DrawHistory.erase(DrawHistory.begin());
        StarDrawHistory.erase(StarDrawHistory.begin());
    }
    KeepRecordedStep();
    CelebrateIfFinished();
}

void Painter::CelebrateIfFinished()
{
    PreferenceStore* prefs = Services().prefs;
    std::optional<int32_t> picture = Shell.ChosenPicture();
    if (!FinalRendererTexture || !picture || !prefs)
        return;
    const std::string key = FinishedKey(*picture);
    if (prefs->HasKey(key) || !m_regions.valid() || !m_regions.get().IsFinished(Pixels, FinalRendererTexture->Pixels()))
        return;
    prefs->SetInt(key, 1);
    if (Shell.Celebrate)
        Shell.Celebrate();
}

void Painter::UploadStarLayer()
{
    if (!StarTexture)
        return;
    StarTexture->SetPixels32(StarTexutrePixels);
    StarTexture->Apply();
    if (StarRendererTexture)
        Graphics::Blit(*StarTexture, *StarRendererTexture);
}

void Painter::EndHeldPress()
{
    if (!m_pressOpen && !m_pressPending)
        return;
    const bool painted = m_pressOpen;
    CommitHistory();
    m_pressPending = false;
    m_pressEnded = true;
    if (painted)
        UploadStarLayer();
}


void Painter::Undo()
{
    SoundManager::PlayEffect(SoundManager::Undo);
    StopReplay();
    EndHeldPress();
    if (SavedElement <= 0 || DrawHistory.empty() || StarDrawHistory.empty())
        return;
    Graphics::Blit(*DrawHistory.back(), *FinalRendererTexture);
    StarTexture = StarDrawHistory.back();
    Graphics::Blit(*StarTexture, *StarRendererTexture);
    StarTexutrePixels = StarTexture->GetPixels32();
    DrawHistory.pop_back();
    StarDrawHistory.pop_back();
    --SavedElement;
    UndoRecordedStep();
}

// Back to the bare line art with a blank star layer, as one undo step; a
// picture that is bare already takes none.
void Painter::Clear()
{
    SoundManager::PlayEffect(SoundManager::TrashBin);
    StopReplay();
    if (!OriginalTexture || !StarTexture || !FinalRendererTexture)
        return;
    EndHeldPress();
    SaveHistory();
    Graphics::Blit(*OriginalTexture, *FinalRendererTexture);
    StarTexutrePixels = DefaultStarPixels;
    UploadStarLayer();
    m_painted.Add(0, 0, OriginalTexture->Width(), OriginalTexture->Height());
    // The record is cleared with the picture, and given back by its undo.
    m_recordStep.reset();
    m_recordClearing = true;
    CommitHistory();
    m_recordClearing = false;
    // Cleared, the picture can be finished and celebrated again.
    std::optional<int32_t> picture = Shell.ChosenPicture();
    if (PreferenceStore* prefs = Services().prefs; prefs && picture)
        prefs->DeleteKey(FinishedKey(*picture));
}

void Painter::StorePicture(StoreWhen when)
{
    if (!m_ready || !OriginalTexture || !drawingTexture || !StarTexture)
        return;
    int w = OriginalTexture->Width(), h = OriginalTexture->Height();
    // Back hands its read-back to the encoder as it is, so each one is read
    // into a texture of its own.
    if (when == StoreWhen::Soon) {
        auto fresh = std::make_shared<Texture>(w, h, drawingTexture->Format());
        fresh->name = drawingTexture->name;
        fresh->filterMode = drawingTexture->filterMode;
        fresh->wrapMode = drawingTexture->wrapMode;
        drawingTexture = std::move(fresh);
    }
    RenderTexture::active = FinalRendererTexture.get();
    Graphics::ReadPixels(*drawingTexture, 0, 0, w, h, 0, 0);
    drawingTexture->Apply();
    RenderTexture::active = nullptr;
    int id = Shell.ChosenPicture().value_or(0);
    // The record is set first, so that the picture's flush writes both.
    StoreRecord(id);
    if (when == StoreWhen::Soon)
        WritePictureToStoreSoon(id, std::shared_ptr<const Texture>(drawingTexture), *StarTexture);
    else
        WritePictureToStore(id, *drawingTexture, *StarTexture);
}

void Painter::Back()
{
    SoundManager::PlayEffect(SoundManager::SaveDraw);
    StopReplay();
    EndHeldPress();
    StorePicture(StoreWhen::Soon);
    ResetView();
    if (Shell.Leave)
        Shell.Leave();
    DrawHistory.clear();
    StarDrawHistory.clear();
    SavedElement = 0;
    m_recordUndo.clear();
    m_pressColour.reset();
    m_pressStar.reset();
    if (AdManager::instance)
        AdManager::instance->ShowBanner();
}

// A child's colouring must survive the game being sent away or closed from
// the colouring screen: store it as the back operation would, and stay.
// A stroke held at that moment ends there (the finger is gone when the game
// comes back), so what it painted is both stored and one undo step.
void Painter::OnApplicationPause(bool paused)
{
    if (!paused)
        return;
    StopReplay();
    EndHeldPress();
    StorePicture(StoreWhen::Now);
}

void Painter::OnApplicationQuit()
{
    StopReplay();
    EndHeldPress();
    StorePicture(StoreWhen::Now);
}
