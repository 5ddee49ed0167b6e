#pragma once

namespace nuvel {

// Registers the pop-up views with engine::ComponentRegistry, so their templates can name them. Safe to
// call more than once; showing a pop-up calls it too.
void RegisterUtilComponents();

}  // namespace nuvel
