#pragma once

namespace nuvel {

// Registers the framework's scene components (ScrollRectEx) with engine::ComponentRegistry, so scene and
// template files can name them.
void RegisterFrameworkComponents();

}  // namespace nuvel
