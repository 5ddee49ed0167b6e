/*
 * Scrolls a list while keeping objects only for the cells in view plus a spare at either end where
 * one exists. FillCells asks the delegate for the number and sizes of the cells, lays them out in
 * m_CellInfoList and sizes the content; it has to run before the list can show anything and again
 * when the data changes. RefreshCells runs on scroll changes, compares the new index window with
 * the previous one and adds or removes the difference. ScrollToIndex and ScrollByOffset either
 * jump or set a target that Update moves towards.
 */
#include "framework/scene/scroll_rect_ex.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/time.h"

namespace nuvel {

namespace {

// Serves both as a distance and as a time in seconds: closer than this is arrived, shorter than
// this is a jump.
constexpr float kNear = 0.001f;

// Returns the target itself once a step would reach it, so a move never overshoots. From 0 to 10
// with a step of 3 the result is 3.
engine::Vector3 MoveTowards(engine::Vector3 from, engine::Vector3 to, float maxStep) {
    const engine::Vector3 delta = to - from;
    const float distance = delta.Magnitude();
    if (distance <= maxStep || distance == 0) return to;
    return from + delta * (maxStep / distance);
}

}  // namespace

// Of this class's own fields only the setting is copied. The delegate, the cells and the listener
// token belong to the source object.
ScrollRectEx::ScrollRectEx(const ScrollRectEx& other) : ScrollRect(other), EnableObjectPool(other.EnableObjectPool) {}

void ScrollRectEx::Load(const nlohmann::json& values) {
    ScrollRect::Load(values);
    engine::ReadField(values, "EnableObjectPool", EnableObjectPool);
}

void ScrollRectEx::OnEnable() {
    ScrollRect::OnEnable();
    // A token of 0 means not listening, which keeps a repeated enable from subscribing twice.
    if (valueChangedToken_ == 0)
        valueChangedToken_ = onValueChanged.AddListener([this](engine::Vector2) { RefreshCells(); });
}

void ScrollRectEx::OnDisable() {
    ScrollRect::OnDisable();
    if (valueChangedToken_ != 0) onValueChanged.RemoveListener(valueChangedToken_);
    valueChangedToken_ = 0;
    m_Velocity = {};
}

void ScrollRectEx::Update() {
    ScrollRect::Update();
    if (!m_Moving) return;
    engine::RectTransform* c = content();
    if (!c) {
        StopMoving();
        return;
    }
    // On the unscaled clock, like the toolkit's own scrolling, so lists move in a paused game.
    const float dt = engine::Time::unscaledDeltaTime();
    const engine::Vector3 next = MoveTowards(c->transform().localPosition(), m_MoveTargetPosition, m_Velocity.Magnitude() * dt);
    SetContentPosition({next.x, next.y});
    if (engine::Vector3::Distance(c->transform().localPosition(), m_MoveTargetPosition) < kNear) StopMoving();
    m_MoveTime -= dt;
    // Time ends the move as well as arrival, so a target the content cannot reach does not keep it
    // moving.
    if (m_MoveTime <= 0) StopMoving();
}

engine::RectTransform* ScrollRectEx::ThisRectTransform() {
    if (!_thisRectTransform) _thisRectTransform = gameObject().rectTransform();
    return _thisRectTransform;
}

float ScrollRectEx::ViewLength() {
    const engine::RectTransform* own = ThisRectTransform();
    if (!own) return 0;
    const engine::Vector2 size = own->Size();
    return IsVertical() ? size.y : size.x;
}

float ScrollRectEx::ContentOffset() const {
    const engine::RectTransform* c = content();
    if (!c) return 0;
    const engine::Vector3 p = c->transform().localPosition();
    // Content moves up (positive y) or left (negative x) as the list advances; the sign makes the
    // offset grow in both cases. A local x of -120 is an offset of 120.
    return IsVertical() ? p.y : -p.x;
}

// Takes a signed coordinate, not an offset: a horizontal offset of 120 is passed as -120. The
// other axis keeps its value.
void ScrollRectEx::SetContentAxis(float coordinate) {
    engine::RectTransform* c = content();
    if (!c) return;
    engine::Vector2 p = c->anchoredPosition();
    if (IsVertical()) {
        p.y = coordinate;
    } else {
        p.x = coordinate;
    }
    SetContentPosition(p);
}

void ScrollRectEx::FillCells() {
    if (!ScrollRectDelegate) {
        engine::Log::Error(kNoDelegateError);
        return;
    }
    if (vertical && horizontal) {
        engine::Log::Error(kBothAxesError);
        return;
    }
    engine::RectTransform* c = content();
    if (!c) {
        engine::Log::Error("ScrollRectEx on '" + gameObject().Path() + "' has no content '" + contentPath + "'");
        return;
    }
    ClearLiveCells();
    m_CellInfoList.clear();
    m_CellPool.clear();
    // -1 marks that no window is shown, so the RefreshCells call below adds its whole range
    // instead of a difference.
    m_PreStartIndex = -1;
    m_PreEndIndex = -1;
    StopMoving();

    const int count = ScrollRectDelegate->GetCellCounts();
    float start = 0;
    // Sizes 100, 50 and 80 give starts 0, 100 and 150, centres 50, 125 and 190, and a total of
    // 230.
    for (int index = 0; index < count; ++index) {
        const float size = ScrollRectDelegate->GetScrollRectCellWidthOrHeightByIndex(index);
        m_CellInfoList.push_back({index, size, start + size / 2, start});
        start += size;
    }

    // Anchored at the start edge with the pivot there, so the content's coordinate is the scroll offset.
    const engine::Vector2 size = c->Size();
    // A list shorter than the view still gets content as long as the view.
    const float length = std::max(start, ViewLength());
    if (IsVertical()) {
        c->anchorMin.y = c->anchorMax.y = 1;
        c->pivot.y = 1;
        c->SetSize({size.x, length});
    } else {
        c->anchorMin.x = c->anchorMax.x = 0;
        c->pivot.x = 0;
        c->SetSize({length, size.y});
    }
    SetContentAxis(0);
    // If moving the content has already triggered a refresh, this one finds the window unchanged
    // and does nothing.
    RefreshCells();
}

void ScrollRectEx::RefreshCells() {
    if (m_CellInfoList.empty()) return;
    const int count = static_cast<int>(m_CellInfoList.size());
    // Content pulled back past its start counts as offset 0, so the first cells stay shown.
    float offset = std::max(0.0f, ContentOffset());

    int start = 0;
    int end = 0;
    auto first = std::find_if(m_CellInfoList.begin(), m_CellInfoList.end(), [&](const CellInfo& cell) {
        return cell.topToBound <= offset && offset < cell.topToBound + cell.height;
    });
    // Ten cells of 100 in a view of 250 at offset 120: cell 1 holds the start edge, and cell 3 is
    // the first to end beyond 370. The spare on each side widens 1..3 to 0..4.
    if (first != m_CellInfoList.end()) {
        start = first->index;
        offset += ViewLength();
        end = count - 1;
        for (int i = start; i < count; ++i) {
            const CellInfo& cell = m_CellInfoList[static_cast<std::size_t>(i)];
            if (cell.topToBound + cell.height > offset) {
                end = i;
                break;
            }
        }
        if (start > 0) --start;
    }
    if (end < count - 1) ++end;

    if (m_PreStartIndex < 0 || m_PreEndIndex < 0) {
        AddCellRange(start, end);
    } else if (start != m_PreStartIndex || end != m_PreEndIndex) {
        // Cells leaving go first, so a pooled list reuses them for the cells coming in.
        const int previousStart = m_PreStartIndex;
        const int previousEnd = m_PreEndIndex;
        // Going from 0..4 to 2..6 removes 0..1 and adds 5..6. The min and max bounds matter when
        // the windows do not overlap: from 0..4 to 8..12, only 0..4 is removed and only 8..12
        // added.
        if (previousStart < start) RemoveCellRange(previousStart, std::min(previousEnd, start - 1));
        if (previousEnd > end) RemoveCellRange(std::max(previousStart, end + 1), previousEnd);
        if (start < previousStart) AddCellRange(start, std::min(end, previousStart - 1));
        if (end > previousEnd) AddCellRange(std::max(start, previousEnd + 1), end);
    }
    m_PreStartIndex = start;
    m_PreEndIndex = end;
}

void ScrollRectEx::ScrollToIndex(int index, float time) {
    // An index outside the filled list is ignored, which also covers a call before FillCells.
    if (index < 0 || index >= static_cast<int>(m_CellInfoList.size())) return;
    ScrollByOffset(m_CellInfoList[static_cast<std::size_t>(index)].topToBound, time);
}

void ScrollRectEx::ScrollByOffset(float offset, float time) {
    engine::RectTransform* c = content();
    if (!c) return;
    const float target = IsVertical() ? offset : -offset;
    const engine::Vector3 position = c->transform().localPosition();
    // Returning early for tiny times also keeps them out of the speed division below.
    if (time < kNear) {
        // A jump replaces any animation still running towards an older target.
        StopMoving();
        SetContentAxis(target);
        return;
    }
    const float current = IsVertical() ? position.y : position.x;
    if (std::fabs(target - current) < kNear) {
        StopMoving();
        return;
    }
    StopMovement();
    // Nothing moves in this call; Update carries the content from the next time it runs.
    m_Moving = true;
    // 300 units in 0.5 s gives a speed of 600 units per second.
    const float speed = std::fabs(target - current) / time;
    m_Velocity = IsVertical() ? engine::Vector2{0, speed} : engine::Vector2{speed, 0};
    // Starts from the whole current position, so the move changes only the scroll axis.
    m_MoveTargetPosition = position;
    if (IsVertical()) {
        m_MoveTargetPosition.y = target;
    } else {
        m_MoveTargetPosition.x = target;
    }
    m_MoveTime = time;
}

void ScrollRectEx::AddCellRange(int from, int to) {
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) AddCell(i);
}

void ScrollRectEx::RemoveCellRange(int from, int to) {
    // Runs from high to low, so the lowest index is pooled last and is the first cell AllocateCell
    // hands out again.
    for (int i = std::max(from, to); i >= std::min(from, to); --i) RemoveCell(i);
}

IScrollRectExCell* ScrollRectEx::LiveCell(int index) const {
    auto it = m_CellDict.find(index);
    return it == m_CellDict.end() ? nullptr : it->second;
}

void ScrollRectEx::AddCell(int index) {
    if (index < 0 || index >= static_cast<int>(m_CellInfoList.size())) {
        engine::Log::Error("ScrollRectEx: no cell " + std::to_string(index) + " to add");
        return;
    }
    // Refused before a cell is taken, so the refusal costs no cell.
    if (m_CellDict.count(index) != 0) {
        engine::Log::Error("ScrollRectEx: cell " + std::to_string(index) + " is already shown");
        return;
    }
    engine::RectTransform* c = content();
    IScrollRectExCell* cell = AllocateCell();
    engine::GameObject* object = cell ? cell->CellObject() : nullptr;
    if (!c || !object) {
        engine::Log::Error("ScrollRectEx: no cell object for index " + std::to_string(index));
        return;
    }
    const CellInfo& info = m_CellInfoList[static_cast<std::size_t>(index)];
    // The scale is reset and the size and anchors are set after parenting, because a pooled cell
    // arrives from another parent.
    object->transform().SetParent(&c->transform(), false);
    object->transform().SetLocalScale(engine::Vector3::one());
    if (engine::RectTransform* rect = object->rectTransform()) {
        const engine::Vector2 size = rect->Size();
        if (IsVertical()) {
            rect->anchorMin.y = rect->anchorMax.y = 1;
            // The pivot sits at the cell's middle along the scroll axis because posToBound is the
            // cell's centre. A vertical cell spanning 100 to 150 is placed at y = -125.
            rect->pivot.y = 0.5f;
            rect->SetSize({size.x, info.height});
        } else {
            rect->anchorMin.x = rect->anchorMax.x = 0;
            rect->pivot.x = 0.5f;
            rect->SetSize({info.height, size.y});
        }
    }
    object->transform().SetLocalPosition(IsVertical() ? engine::Vector3{0, -info.posToBound, 0}
                                                      : engine::Vector3{info.posToBound, 0, 0});
    // Bound once parent, size and position are set. The cell enters m_CellDict only afterwards, so
    // LiveCell does not find it during this call.
    cell->BindCellIndex(index);
    m_CellDict[index] = cell;
}

void ScrollRectEx::RemoveCell(int index) {
    auto it = m_CellDict.find(index);
    if (it == m_CellDict.end()) {
        engine::Log::Error("ScrollRectEx: cell " + std::to_string(index) + " is not shown");
        return;
    }
    IScrollRectExCell* cell = it->second;
    // Taken out of the map before the cell is told, so LiveCell no longer returns a cell that is
    // leaving.
    m_CellDict.erase(it);
    cell->UnBindCellIndex();
    // Moved from the content to this object, so an idle pooled cell is no longer a child of the
    // scrolled content.
    if (engine::GameObject* object = cell->CellObject()) object->transform().SetParent(&transform(), false);
    ReleaseCell(cell);
}

IScrollRectExCell* ScrollRectEx::AllocateCell() {
    if (EnableObjectPool && !m_CellPool.empty()) {
        IScrollRectExCell* cell = m_CellPool.back();
        m_CellPool.pop_back();
        // Undoes the SetActive(false) from ReleaseCell; cells fresh from the delegate are returned
        // as they come.
        if (engine::GameObject* object = cell->CellObject()) object->SetActive(true);
        return cell;
    }
    if (!ScrollRectDelegate) {
        engine::Log::Error(kNoDelegateError);
        return nullptr;
    }
    return ScrollRectDelegate->CreateCell();
}

// With pooling the cell is hidden and kept for AllocateCell. Without it the object is destroyed at
// once, so callers must not use the cell afterwards.
void ScrollRectEx::ReleaseCell(IScrollRectExCell* cell) {
    engine::GameObject* object = cell->CellObject();
    if (EnableObjectPool) {
        if (object) object->SetActive(false);
        m_CellPool.push_back(cell);
        return;
    }
    engine::DestroyImmediate(object);
}

void ScrollRectEx::StopMoving() {
    // Update checks only this flag, so the old target and speed may stay until the next
    // ScrollByOffset overwrites them.
    m_Moving = false;
    m_MoveTime = 0;
}

void ScrollRectEx::ClearLiveCells() {
    for (auto& [index, cell] : m_CellDict)
        if (engine::GameObject* object = cell->CellObject()) engine::DestroyImmediate(object);
    // Cleared after the loop, since the stored cells may have gone with their objects. They are
    // neither pooled nor told UnBindCellIndex.
    m_CellDict.clear();
}

}  // namespace nuvel
