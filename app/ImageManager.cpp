#include "app/ImageManager.h"

ImageManager* ImageManager::instance = nullptr;
