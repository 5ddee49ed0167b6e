#pragma once
// Makes the screens' components known to the scene and template loader by their type names.

void RegisterScreenComponents();
