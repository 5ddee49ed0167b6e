#pragma once
// Base of everything the canvas draws with a colour (images, texts): what colour tweens and fades act on.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;  // receives touches
    virtual void SetColor(Color c) { color = c; }
    void SetAlpha(float alpha) {
        Color c = color;
        c.a = alpha;
        SetColor(c);
    }
};

}  // namespace engine
