#pragma once
// Makes the board's components known to the scene and template loader by their type names.

void RegisterBoardComponents();
