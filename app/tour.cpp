/*
 * Reports the scene at rest: true only while it neither moves nor has a quit requested.
 */
#include "app/tour.h"

#include "display/scene.h"

bool SceneAtRest() { return !SceneMoving() && !SceneQuitRequested(); }
