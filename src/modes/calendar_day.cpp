/*
 * Finds the parts of a day cell by child position and turns a tap into a selection in the
 * calendar. Awake hooks the button to OnClick, which reads the number back from the cell's own
 * text and hands it on with the highlight image. The shown text is thus what decides which day
 * gets selected, and whoever fills the grid must write it first.
 */
#include "modes/calendar_day.h"

#include <cstdlib>
#include <string>

#include "modes/calendar.h"
#include "platform/log.h"
#include "platform/ui.h"

using engine::ChildAt;
using engine::GameObject;

void Day::Awake() {
    GameObject* button = ChildAt(&gameObject(), 0);
    auto* clickable = button ? button->GetComponent<engine::Button>() : nullptr;
    if (!clickable) {
        engine::Log::Warning("Day: the cell '" + gameObject().name() + "' has no button as its first child");
        return;
    }
    clickable->onClick.AddListener([this] { OnClick(); });
}

engine::Image* Day::Highlight() const {
    GameObject* button = ChildAt(&gameObject(), 0);
    return button ? button->GetComponent<engine::Image>() : nullptr;
}

engine::Text* Day::Number() const {
    GameObject* number = ChildAt(ChildAt(&gameObject(), 0), 0);
    return number ? number->GetComponent<engine::Text>() : nullptr;
}

GameObject* Day::DoneMark() const { return ChildAt(&gameObject(), 1); }

int Day::DayNumber() const {
    const engine::Text* number = Number();
    if (!number) return 0;
    return std::atoi(number->text.c_str());
}

void Day::OnClick() {
    Calendar* calendar = Calendar::Instance;
    const int number = DayNumber();
    // A blank cell reads as 0, so tapping the padding around the month selects nothing.
    if (!calendar || number <= 0) return;
    calendar->SelectDay(Highlight(), number);
}
