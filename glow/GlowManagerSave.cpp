#include "glow/GlowManager.h"

#include "glow/SaveSign.h"
#include "sound/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/WorldRenderer.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRenderer.h"

#include <memory>
#include <string>

namespace {
const char* PermissionName(PhotoGallery::Permission permission)
{
    switch (permission) {
    case PhotoGallery::Permission::Denied: return "Denied";
    case PhotoGallery::Permission::Granted: return "Granted";
    case PhotoGallery::Permission::ShouldAsk: return "ShouldAsk";
    }
    return "Denied";
}

// The frame just drawn, as the player saw it. Game code has no hold on the
// window's framebuffer, so the screen is drawn once more the way the frame
// loop draws it (world through the cameras, then the interface) into a
// target of the screen's size, and read back from there.
void ReadScreen(Texture& destination, int width, int height)
{
    RenderTexture screen(width, height);
    ClearTexture(screen, Color32 {255, 255, 255, 255});
    RenderCameras(screen);
    RenderCanvases(screen);
    RenderTexture* previous = RenderTexture::active;
    RenderTexture::active = &screen;
    Graphics::ReadPixels(destination, 0, 0, width, height, 0, 0);
    RenderTexture::active = previous;
}
}

void GlowManager::Save_Image()
{
    // A second save before the first has captured must not take the hidden
    // interface's clear look for the one to come back to.
    const bool alreadyHidden = Saving;
    Saving = true;
    if (SavedSign)
        SavedSign->Hide();
    SoundManager::PlayEffect(SoundManager::ScreenShots);
    if (MainCanvas) {
        if (!alreadyHidden)
            m_canvasAlpha = MainCanvas->alpha;
        MainCanvas->alpha = 0;
    }
    StartRoutine(TakeScreenshotAndSave());
}

Routine GlowManager::TakeScreenshotAndSave()
{
    co_await EndOfFrame();
    const int width = Screen::width(), height = Screen::height();
    std::shared_ptr<Texture> saved;
    if (width <= 0 || height <= 0) {
        Debug::Log("The screen has no pixels to save; the glow picture is not saved");
    } else if (PhotoGallery* photos = Services().photos; !photos) {
        Debug::Log("No photo gallery is set up; the glow picture is not saved");
    } else {
        auto picture = std::make_shared<Texture>(width, height, TextureFormat::RGB24);
        ReadScreen(*picture, width, height);
        picture->Apply();
        PhotoGallery::Permission result = photos->SaveImage(*picture, "Glow", "My img {0}.png");
        Debug::Log(std::string("Permission result: ") + PermissionName(result));
        if (result == PhotoGallery::Permission::Granted)
            saved = std::move(picture);
    }
    // The picture is shown flying into the gallery, and let go once the
    // sign has gone.
    if (SavedSign) {
        if (saved)
            SavedSign->ShowSaved(std::move(saved));
        else
            SavedSign->ShowNotSaved();
    }
    NativeToolkit_OnImageSaved();
}

void GlowManager::NativeToolkit_OnImageSaved()
{
    if (MainCanvas)
        MainCanvas->alpha = m_canvasAlpha;
    Saving = false;
}
