#pragma once

#include "sound/SoundManager.h"

#include <future>

// Every clip of the game, synthesised at start-up. Deterministic: every run
// sounds the same.
struct SoundClipSet {
    SoundManager::GlobalSound globalSound;
    SoundManager::PaintSound paintSound;
    SoundManager::ToolSound toolSound;
    SoundManager::FireWorksSound fireWorksSound;
    SoundManager::Clip music;
};

SoundClipSet MakeSoundClips();
// Makes them on a thread of their own, so that the scene is built meanwhile.
std::future<SoundClipSet> MakeSoundClipsSoon();

// Fills the sound manager's records and its music.
void AssignSoundClips(SoundManager& manager, SoundClipSet clips);
void AssignSoundClips(SoundManager& manager);
