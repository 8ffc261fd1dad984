// Drags from outside the window: the container's items in order, and the frame's drag entry
// points reaching the view under the pointer, with leave and enter when the pointer crosses views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vstgui/CDragContainer.h"
#include "vstgui/CFrame.h"
#include "vstgui/CView.h"

using VSTGUI::CDragContainer;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Writes one word per drag callback into its log, so a test can compare the exact order of calls.
// A drop also records the item count, which shows that the container itself reached the view.
class DragProbe : public VSTGUI::CView {
public:
    explicit DragProbe(const CRect& r) : CView(r) {}
    bool onDrop(CDragContainer* drag, const CPoint& where) override
    {
        log.push_back("drop " + std::to_string(drag->getCount()));
        return true;
    }
    void onDragEnter(CDragContainer*, const CPoint&) override { log.push_back("enter"); }
    void onDragLeave(CDragContainer*, const CPoint&) override { log.push_back("leave"); }
    void onDragMove(CDragContainer*, const CPoint&) override { log.push_back("move"); }
    std::vector<std::string> log;
};

TEST(DragContainer, ItemsInOrder)
{
    CDragContainer drag;
    long size = 1, type = 1;
    // An empty container gives null and reports the type as kUnknown.
    EXPECT_EQ(drag.first(size, type), nullptr);
    EXPECT_EQ(type, CDragContainer::kUnknown);
    drag.addItem("/tmp/a.wav");
    drag.addItem("hello", CDragContainer::kText);
    ASSERT_EQ(drag.getCount(), 2);
    EXPECT_STREQ(static_cast<char*>(drag.first(size, type)), "/tmp/a.wav");
    // The size is the text length without its terminator: "/tmp/a.wav" has 10 characters.
    EXPECT_EQ(size, 10);
    EXPECT_EQ(type, CDragContainer::kFile);
    EXPECT_STREQ(static_cast<char*>(drag.next(size, type)), "hello");
    EXPECT_EQ(type, CDragContainer::kText);
    EXPECT_EQ(drag.next(size, type), nullptr);
    // Running off the end with next() is not final; first() starts again at item one.
    EXPECT_STREQ(static_cast<char*>(drag.first(size, type)), "/tmp/a.wav");
}

TEST(DragContainer, FrameRoutesToTheViewUnderThePointer)
{
    VSTGUI::CFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    auto* left = new DragProbe(CRect(0, 0, 100, 100));
    auto* right = new DragProbe(CRect(100, 0, 200, 100));
    frame.addView(left);
    frame.addView(right);
    CDragContainer drag;
    drag.addItem("/tmp/a.wav");
    frame.dragEnter(&drag, CPoint(10, 10));
    frame.dragMove(&drag, CPoint(20, 10));
    // x moves from 20 to 150, across the shared edge at 100. This one call sends leave to the left
    // view and enter to the right one, and the right view gets no move for it.
    frame.dragMove(&drag, CPoint(150, 10));
    EXPECT_TRUE(frame.drop(&drag, CPoint(150, 10)));
    EXPECT_EQ(left->log, (std::vector<std::string>{"enter", "move", "leave"}));
    EXPECT_EQ(right->log, (std::vector<std::string>{"enter", "drop 1"}));
    // The drop ended the previous drag, so a new one starts with its own dragEnter.
    frame.dragEnter(&drag, CPoint(10, 10));
    frame.dragLeave(&drag, CPoint(10, 10));
    EXPECT_EQ(left->log.back(), "leave");
    frame.removeView(left);
    frame.dragMove(&drag, CPoint(10, 10));  // the removed view is never reached again
}

}  // namespace
