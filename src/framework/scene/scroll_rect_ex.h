#pragma once
// A scroll view for long lists of cells of different sizes that keeps only the visible cells (plus one
// on each side) as scene objects. A delegate supplies the count, each cell's size along the scroll axis
// and new cells; cells leaving the live range go to a pool or are destroyed. One axis only.
//
// Layout: FillCells anchors the content at the view's start edge (top for a vertical list, left for a
// horizontal one) with its pivot there, so the content's local coordinate on the axis is the scroll
// offset (y down the list, -x along it). Cells are anchored to that edge too and placed by their centres.
//
// Scene data: the ScrollRect members plus "EnableObjectPool": false.
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/rect_transform.h"
#include "platform/ui.h"

namespace nuvel {

struct CellInfo {
    int index = 0;
    float height = 0;      // size along the scroll axis
    float posToBound = 0;  // offset of the centre from the start of the content
    float topToBound = 0;  // offset of the start from the start of the content
};

// A live cell; usually a component on the cell's scene object.
class IScrollRectExCell {
public:
    virtual ~IScrollRectExCell() = default;
    // Named apart from engine::Component::gameObject so a component can implement it.
    virtual engine::GameObject* CellObject() const = 0;
    virtual void BindCellIndex(int index) = 0;
    virtual void UnBindCellIndex() = 0;
};

class IScrollRectDelegate {
public:
    virtual ~IScrollRectDelegate() = default;
    virtual float GetScrollRectCellWidthOrHeightByIndex(int index) = 0;
    virtual int GetCellCounts() = 0;
    // A new cell whose scene object is in the world; the scene owns the object.
    virtual IScrollRectExCell* CreateCell() = 0;
};

class ScrollRectEx : public engine::ScrollRect {
public:
    static constexpr const char* kTypeName = "ScrollRectEx";
    static constexpr const char* kNoDelegateError =
        "Please asign the ScrollRectDelegate before calling this method, e.g: scroll.ScrollRectDelegate = this;";
    static constexpr const char* kBothAxesError = "only vertical or horizontal!";

    ScrollRectEx() = default;
    // A template copy: values only, no cells, no delegate.
    ScrollRectEx(const ScrollRectEx& other);
    ScrollRectEx& operator=(const ScrollRectEx&) = delete;

    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScrollRectEx>(*this); }
    void Load(const nlohmann::json& values) override;
    void OnEnable() override;
    void OnDisable() override;
    // The toolkit's own scrolling, then a step of a running scroll-to animation.
    void Update() override;

    IScrollRectDelegate* ScrollRectDelegate = nullptr;  // borrowed; set before FillCells
    bool EnableObjectPool = false;

    // Rebuilds the list from the delegate and shows its start. Without a delegate, or with both axes
    // on, logs the error and changes nothing.
    void FillCells();
    // Brings the live cells in line with the scroll position; runs on every value change while enabled.
    void RefreshCells();
    // Scrolls so that cell index starts at the top (or left) edge; out of range does nothing.
    void ScrollToIndex(int index, float time);
    // Scrolls to a content offset: at once when time < 0.001, else at constant speed over time seconds.
    void ScrollByOffset(float offset, float time);
    // Adds or removes the cells of an index range (bounds in either order).
    void AddCellRange(int from, int to);
    void RemoveCellRange(int from, int to);

    // The live range, -1 and -1 when there is none.
    int PreStartIndex() const { return m_PreStartIndex; }
    int PreEndIndex() const { return m_PreEndIndex; }
    const std::vector<CellInfo>& CellInfos() const { return m_CellInfoList; }
    // The live cell showing index, or null.
    IScrollRectExCell* LiveCell(int index) const;
    int LiveCellCount() const { return static_cast<int>(m_CellDict.size()); }
    int PooledCellCount() const { return static_cast<int>(m_CellPool.size()); }
    bool Moving() const { return m_Moving; }

private:
    bool IsVertical() const { return vertical; }
    engine::RectTransform* ThisRectTransform();
    float ViewLength();
    // The scroll offset from the content's position: y for a vertical list, -x for a horizontal one.
    float ContentOffset() const;
    void SetContentAxis(float coordinate);
    void AddCell(int index);
    void RemoveCell(int index);
    IScrollRectExCell* AllocateCell();
    void ReleaseCell(IScrollRectExCell* cell);
    void StopMoving();
    void ClearLiveCells();

    engine::RectTransform* _thisRectTransform = nullptr;
    std::vector<CellInfo> m_CellInfoList;
    std::map<int, IScrollRectExCell*> m_CellDict;
    int m_PreStartIndex = -1;
    int m_PreEndIndex = -1;
    std::vector<IScrollRectExCell*> m_CellPool;
    engine::Vector2 m_Velocity;
    engine::Vector3 m_MoveTargetPosition;
    bool m_Moving = false;
    float m_MoveTime = 0;
    int valueChangedToken_ = 0;
};

}  // namespace nuvel
