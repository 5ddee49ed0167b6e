// BlockControl: lifecycle, drag constants, the no-move detection and the looks of pieces on hand.
#include "board/block_control.h"

#include <cmath>
#include <vector>

#include "board/block_prop.h"
#include "board/builder.h"
#include "board/seams.h"
#include "modes/calendar.h"
#include "modes/finger_control.h"
#include "modes/record.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/render_components.h"

using engine::GameObject;
using engine::Prefs;

engine::Transform* BlockControl::CellsOf(GameObject* piece) {
    if (!piece || piece->transform().childCount() == 0) return nullptr;
    return piece->transform().GetChild(0);
}

void BlockControl::Awake() {
    Instance = this;
    FindBombReferences();
}

void BlockControl::Start() {
    cam = engine::Camera::main();
    Prefs::SetInt("UnClick", 0);
    Prefs::SetInt("UnMove", 0);
}

void BlockControl::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void BlockControl::SetDragConstants(bool tallScreen) {
    if (tallScreen) {
        offestY = 0.3f;
        onceoffsetY = 3;
        adaptive = 1;
    } else {
        offestY = 1;
        onceoffsetY = 1;
        adaptive = 0.95f;
    }
}

bool BlockControl::InEndlessMode() const { return Builder::Instance && IsEndless(Builder::Instance->mode); }

void BlockControl::SetPieceLayer(GameObject* piece, int layer) {
    if (!piece) return;
    piece->SetLayer(layer);
    engine::Transform* cells = CellsOf(piece);
    if (!cells) return;
    for (int i = 0; i < cells->childCount(); ++i) {
        GameObject& cell = cells->GetChild(i)->gameObject();
        cell.SetLayer(layer);
        if (cell.transform().childCount() > 0) cell.transform().GetChild(0)->gameObject().SetLayer(layer);
    }
}

void BlockControl::RelativePos(GameObject* piece) {
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    engine::Transform* cells = CellsOf(piece);
    if (!prop || !cells || cells->childCount() == 0 || !Builder::Instance) return;
    // At rest the piece is shown at zoom; its own scale also measures it right while it is held or
    // still growing from the tray, should a detection run then.
    const float shown = piece->transform().lossyScale().x;
    const float zoom = shown > 1e-3f ? shown : Builder::Instance->zoom;
    const engine::Vector3 first = cells->GetChild(0)->position();
    prop->vector2Ints.clear();
    for (int i = 0; i < cells->childCount(); ++i) {
        const engine::Vector3 at = cells->GetChild(i)->position();
        // nearbyint rounds halves to the even integer, like the engine's rounding.
        prop->vector2Ints.push_back({static_cast<int>(std::nearbyint((at.x - first.x) / zoom)),
                                     static_cast<int>(std::nearbyint((at.y - first.y) / zoom))});
    }
}

void BlockControl::ColorChange(GameObject* piece) {
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    engine::Transform* cells = CellsOf(piece);
    if (!prop || !cells || !Builder::Instance) return;
    const Builder::Looks& looks = Builder::Instance->looks();
    const Builder::Look normal = prop->isusable ? looks.underBlock : looks.gray;
    const Builder::Look star = prop->isusable ? looks.star : looks.starGray;
    for (int i = 0; i < cells->childCount(); ++i)
        Builder::SetLook(&cells->GetChild(i)->gameObject(), prop->isstar && i == prop->starpos ? star : normal);
}

void BlockControl::DetectionResidue() {
    if (!Builder::Instance) return;
    Builder& builder = *Builder::Instance;
    // 1. The pieces on hand: tray slots in order, then the hold box.
    leftblocks = PiecesOnHand();
    GameObject* held = builder.box && builder.box->transform().childCount() > 0
                           ? &builder.box->transform().GetChild(0)->gameObject()
                           : nullptr;

    // 2. Where each one fits now.
    const rules::Board codes = builder.Codes();
    bool anyFits = false;
    for (GameObject* piece : leftblocks) {
        auto* prop = piece->GetComponent<BlockProp>();
        prop->usablearea = 0;
        RelativePos(piece);
        rules::CellOffset last;
        const int places = rules::CountPlaces(codes, prop->vector2Ints, 2, &last);
        prop->usablearea = places;
        if (places > 0) prop->vec = last;
        prop->isusable = places > 0;
        anyFits = anyFits || prop->isusable;
        ColorChange(piece);
    }

    const bool endless = IsEndless(builder.mode);
    auto mayGuideRotation = [&](GameObject* piece) {
        return Prefs::GetInt("RotateRull") == 0 && Prefs::GetInt("OpenRotate") == 1 && AllSides(piece);
    };

    // 3. A single stuck piece: a hint, never the end of the game.
    if (leftblocks.size() == 1 && !anyFits && leftblocks[0] != held && endless) {
        GameObject* piece = leftblocks[0];
        FingerControl* finger = FingerControl::Instance;
        if (finger) finger->StopTweens();
        if (mayGuideRotation(piece)) {
            Prefs::SetInt("RotateRulling", 1);
            if (finger) finger->RotationGuide(piece);
        } else if (!rull) {
            if (finger) finger->FingerMove(piece);
        }
    }

    // A bomb offer stands only while nothing on hand fits: a tray dealt anew under it (the developer
    // key R) takes it back, so the fitting pieces can be picked.
    if (anyFits && AnyBombOffered()) ResetBombs();

    // 4. Two or more stuck pieces: the bomb offer, which starts the end of the game.
    if (leftblocks.size() >= 2 && !anyFits) {
        if (builder.mode == Mode::Normal || (builder.mode == Mode::Calendar && Prefs::GetInt("CalendarSwitch" + Calendar::PlayedDate()) == 0))
            GenerateBomb();
        if (Setting::Instance) Setting::Instance->topswitch = false;
    }

    // 5. Others fit but the first is stuck: a turn may free it.
    if (leftblocks.size() >= 2 && anyFits && endless) {
        GameObject* first = leftblocks[0];
        if (!first->GetComponent<BlockProp>()->isusable && first != held) {
            FingerControl* finger = FingerControl::Instance;
            if (finger) finger->StopTweens();
            if (mayGuideRotation(first)) {
                Prefs::SetInt("RotateRulling", 1);
                if (finger) finger->RotationGuide(first);
            }
        }
    }

    // 6.
    if (endless) Record::recordall();
}
