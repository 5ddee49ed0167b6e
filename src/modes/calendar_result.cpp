// The calendar day's result: the banners, the result panel with its ring and percentage, the restart and
// the returns to the calendar, the success animation with its stamp and coins, and the month's trophies.
#include <nlohmann/json.hpp>

#include "modes/calendar.h"

using engine::Sequence;

void Calendar::CalendarSuccess() {}

void Calendar::CalendarFail() {}

Sequence Calendar::CalendarSuccess_Open() { co_return; }

Sequence Calendar::CalendarFail_Open() { co_return; }

Sequence Calendar::CalendarAccount(bool /*boo*/) { co_return; }

Sequence Calendar::AccountAni() { co_return; }

Sequence Calendar::SuccessAni() { co_return; }

Sequence Calendar::CalendarFlyCoin() { co_return; }

Sequence Calendar::CalendarFlyCoin2(int /*index*/) { co_return; }

Sequence Calendar::UpgradeTrophy() { co_return; }

Sequence Calendar::UpgradeTrophy2(int /*index*/) { co_return; }

void Calendar::DefeatRestart() {}

void Calendar::DefeatRestart2() {}

void Calendar::CalendarFailReturn() {}

void Calendar::CalendarSuccessReturn() {}

void Calendar::CalendarSuccessReturn2() {}

void Calendar::ReturnCalendar() {}

void Calendar::Collect() {}

void Calendar::CollectReturn() {}

void Calendar::UIChange() {}

void Calendar::ResultState(nlohmann::ordered_json& /*state*/) const {}
