// The tool panel of the board: the coin counter's width and the one-time reveal of the rotate switch,
// its hint and the coin counter.
#include <optional>

#include "board/builder.h"
#include "platform/prefs.h"
#include "platform/rect_transform.h"
#include "platform/tween.h"
#include "platform/ui.h"

using engine::GameObject;
using engine::Prefs;
using engine::Tween;

namespace {

// The counter grows with the digits of the balance; past five digits it keeps its width.
std::optional<float> CounterWidth(int coins) {
    if (coins < 100) return 105.0f;
    if (coins < 1000) return 120.0f;
    if (coins <= 9999) return 135.0f;
    if (coins <= 99999) return 150.0f;
    return std::nullopt;
}

// The one graphic a tool panel object shows: its image, or its text.
engine::CanvasGraphic* GraphicOf(GameObject* object) { return object->GetComponent<engine::CanvasGraphic>(); }

// Hidden: off and clear white, so that the reveal fades it in from nothing. Shown: on, and faded in
// unless its look is not meant to come from its colour.
void FadeTool(GameObject* object, bool state, bool onlyShown) {
    engine::CanvasGraphic* graphic = GraphicOf(object);
    if (!state) {
        object->SetActive(false);
        if (graphic) graphic->SetColor({1, 1, 1, 0});
        return;
    }
    object->SetActive(true);
    if (graphic && !onlyShown) Tween::Fade(graphic, 1.0f, 0.3f);
}

}  // namespace

void Builder::RotaterCoin() {
    engine::RectTransform* rect = coingroove ? coingroove->rectTransform() : nullptr;
    if (!rect) return;
    const std::optional<float> width = CounterWidth(Prefs::GetInt("Coin"));
    if (!width) return;
    Tween::To(
        coingroove, [rect] { return rect->sizeDelta.x; }, [rect](float w) { rect->sizeDelta.x = w; }, *width, 0.1f);
}

void Builder::RotaterFade(bool state) {
    if (Prefs::GetInt("InvokeRotator") == 1) return;
    if (!prop) return;
    engine::Transform& panel = prop->transform();
    for (int i = 0; i < panel.childCount(); ++i) {
        engine::Transform* child = panel.GetChild(i);
        // Child 1 is the switch's touch area, clear by design; the children of child 4 are the reveal's
        // sparkles, which play when they are switched on.
        FadeTool(&child->gameObject(), state, i == 1);
        for (int j = 0; j < child->childCount(); ++j) FadeTool(&child->GetChild(j)->gameObject(), state, i == 4);
    }
    if (state) Prefs::SetInt("InvokeRotator", 1);
}
