/*
 * Enters the component types of the board, and those of the modes such as the record and the
 * calendar, in the engine's component registry. Register takes the class as a template argument,
 * so its header must be included here.
 */
#include "board/board_components.h"

#include "board/block_control.h"
#include "board/block_iinitial_pos.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/shade_control.h"
#include "board/ui_manager.h"
#include "modes/calendar.h"
#include "modes/calendar_day.h"
#include "modes/level_manager.h"
#include "modes/record.h"
#include "platform/component_registry.h"

// A new component type needs its own call here, because nothing in this function collects types by
// itself.
void RegisterBoardComponents() {
    engine::ComponentRegistry::Register<BlockProp>();
    engine::ComponentRegistry::Register<Grid>();
    engine::ComponentRegistry::Register<Builder>();
    engine::ComponentRegistry::Register<BlockControl>(); engine::ComponentRegistry::Register<ShadeControl>(); engine::ComponentRegistry::Register<BoxProp>(); engine::ComponentRegistry::Register<BlockIinitialPos>();
    engine::ComponentRegistry::Register<UIManager>();
    engine::ComponentRegistry::Register<Record>();
    engine::ComponentRegistry::Register<LevelManager>();
    engine::ComponentRegistry::Register<Calendar>();
    engine::ComponentRegistry::Register<Day>();
}
