#pragma once

#include "app/GameManager.h"
#include "canvas/Painter.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

// Opens picture `id` on the colouring screen the way a gallery tap does and
// waits until the canvas is ready and the screen has faded in.
inline Painter& OpenPicture(TestGame& game, int id)
{
    game.RunFrames(40); // the home screen fades in
    GameManager::instance->SelectedImageID = id;
    GameManager::instance->Play();
    for (int i = 0; i < 200 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    EXPECT_TRUE(Painter::instance && Painter::instance->IsReady()) << "the canvas opened";
    game.RunFrames(40); // the fade-in ends
    return *Painter::instance;
}
