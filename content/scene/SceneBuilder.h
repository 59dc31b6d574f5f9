#pragma once

class Engine;
class GameObject;
class GameManager;
class ImageManager;
class Camera;

// Authors the whole scene of the game: every screen, panel, template and
// binding. Called once before the first frame.
void BuildScene(Engine& engine);

// The pieces one screen's builder hands to the next.
struct SceneParts {
    Engine* engine = nullptr;
    GameObject* canvas = nullptr;
    GameManager* gameManager = nullptr;
    ImageManager* catalogue = nullptr;
    Camera* camera = nullptr;
};

void BuildCatalogue(SceneParts& parts);
void BuildCamera(SceneParts& parts);
void BuildHomeScreen(SceneParts& parts);
void BuildColouringScreen(SceneParts& parts);
void BuildPanels(SceneParts& parts);
void BuildEffects(SceneParts& parts);
// The gallery's scroll view inside the home screen, and its templates.
void BuildGallery(SceneParts& parts, GameObject& mainParent);
void BuildFader(SceneParts& parts);
