#pragma once
// One day cell of the calendar's month grid. Child 0 is the day's button: its image is the selection
// highlight and its child 0 the day number; child 1 is the done mark of a won date. Tapping the button
// selects the day.
#include "platform/object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class Day : public engine::Behaviour<Day> {
public:
    static constexpr const char* kTypeName = "Day";

    void Awake() override;

    // Selects this day in the calendar.
    void OnClick();

    engine::Image* Highlight() const;
    engine::Text* Number() const;
    engine::GameObject* DoneMark() const;
    // The day number the cell shows; 0 when its text holds none.
    int DayNumber() const;
};
