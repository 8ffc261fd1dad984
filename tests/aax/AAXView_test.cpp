// The editor view container: size, drawing, wake-ups and the parameter rebuild.

#include "OTLib/plugin/AEffEditor.h"
#include "aax/AAXFixture.h"
#include "aax/AAX_CEffectGUI.h"

namespace {

// Counts the calls the view makes and keeps what it passed. draw() stores a copy of the rectangle,
// so the test can look at it after the caller's own is gone.
class SpyEditor : public AEffEditor {
public:
    bool getRect(ERect** out) override
    {
        *out = &rect;
        return true;
    }
    bool open(void* parent, void*) override
    {
        ++opens;
        lastParent = parent;
        return true;
    }
    void close() override { ++closes; }
    void idle() override { ++idles; }
    void draw(ERect* r) override { drawn.push_back(*r); }

    ERect rect{0, 0, 511, 739};
    int opens = 0, closes = 0, idles = 0;
    void* lastParent = nullptr;
    std::vector<ERect> drawn;
};

// Puts the spy in place of the plug-in's editor. The override is const but hands out a writable
// pointer, which is why spy is mutable. The editor lives inside the adapter and must not be used
// after it.
class SpyAdapter : public OTAAXWrapperParameters {
public:
    AEffEditor* getPluginEditor() const override { return &spy; }
    mutable SpyEditor spy;
};

}  // namespace

TEST_F(AAXTest, ViewSizeComesFromTheEditorOnceAContainerExists)
{
    auto instance = makeInstance();
    // Created but never given a container, so there is no editor to ask: the size, drawing and
    // timer calls each report a null object instead of crashing.
    std::unique_ptr<AAX_CEffectGUI> unopened(OTAAXWrapperParameters::OTAAXWrapperCustomView::Create());
    AAX_Point size;
    EXPECT_EQ(unopened->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(unopened->Draw(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(unopened->TimerWakeup(), AAX_ERROR_NULL_OBJECT);

    // The editor builds its window root on the native view, which must then be a window host;
    // without one it draws nowhere.
    AAX_CEffectGUI* view = instance->openView(nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(size.vert, 511.0f);
    EXPECT_FLOAT_EQ(size.horz, 739.0f);
    EXPECT_TRUE(adapterOf(*instance)->getPluginEditor()->isOpen());
    instance->closeView();
    EXPECT_FALSE(adapterOf(*instance)->getPluginEditor()->isOpen());
}

TEST_F(AAXTest, ViewForwardsDrawingOpenAndClose)
{
    SpyAdapter adapter;
    int native = 0;
    AAXHostViewContainer container(&native);
    OTAAXWrapperParameters::OTAAXWrapperCustomView view;
    // The adapter has to be known before the container arrives, because setting the container is
    // what opens the editor on the native view.
    view.Initialize(&adapter, nullptr, nullptr);
    view.SetViewContainer(&container);
    EXPECT_EQ(adapter.spy.opens, 1);
    EXPECT_EQ(adapter.spy.lastParent, &native);

    // No rectangle means the whole editor, 0, 0, 511, 739. A given one is turned from sizes into
    // edges: bottom = 10 + 50 = 60 and right = 20 + 100 = 120.
    EXPECT_EQ(view.Draw(nullptr), AAX_SUCCESS);
    AAX_Rect area;
    area.top = 10;
    area.left = 20;
    area.width = 100;
    area.height = 50;
    EXPECT_EQ(view.Draw(&area), AAX_SUCCESS);
    ASSERT_EQ(adapter.spy.drawn.size(), 2u);
    const ERect whole = adapter.spy.drawn[0];
    const ERect part = adapter.spy.drawn[1];
    EXPECT_EQ(whole.top, 0);
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.bottom, 511);
    EXPECT_EQ(whole.right, 739);
    EXPECT_EQ(part.top, 10);
    EXPECT_EQ(part.left, 20);
    EXPECT_EQ(part.bottom, 60);
    EXPECT_EQ(part.right, 120);

    // Taking the container away closes the editor, and giving it back opens it again.
    // Uninitialize() with a container still set closes it too, which makes two opens and two
    // closes.
    view.SetViewContainer(nullptr);
    EXPECT_EQ(adapter.spy.closes, 1);
    view.SetViewContainer(&container);
    EXPECT_EQ(adapter.spy.opens, 2);
    view.Uninitialize();
    EXPECT_EQ(adapter.spy.closes, 2);
    adapter.Uninitialize();
}

TEST_F(AAXTest, DisplayUpdateRebuildsAtTheNextWakeUpOfAnOpenView)
{
    auto instance = makeInstance();
    OTAAXWrapperParameters* adapter = adapterOf(*instance);
    AEffect* record = adapter->getAeffect();
    // The plug-in changes a value behind the host's back and asks for a display update.
    adapter->getPlugin()->setParameter(5, 0.625f);
    OTAAXWrapperParameters::UniClientCallback(record, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(adapter->isParameterUpdatePending());
    // The plug-in already holds 0.625 while the host's parameter still has its old value, so the
    // later match can only come from the rebuild.
    EXPECT_NE(instance->parameters()->GetParameterByID("5")->GetNormalizedValue(), 0.625);

    AAX_CEffectGUI* view = instance->openView(nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(adapter->isParameterUpdatePending());  // nothing happens before the timer
    EXPECT_EQ(view->TimerWakeup(), AAX_SUCCESS);
    EXPECT_FALSE(adapter->isParameterUpdatePending());
    // The rebuilt list must hold 253 parameters, neither doubled nor cut short.
    EXPECT_EQ(instance->parameters()->NumberOfParameters(), 253);
    EXPECT_FLOAT_EQ(static_cast<float>(instance->parameters()->GetParameterByID("5")->GetNormalizedValue()), 0.625f);
}

// Wake-ups without a request leave the host's parameter list alone: a value the host set keeps
// its default (the value a host's reset returns to); only a requested rebuild takes the
// plug-in's values as the defaults.
TEST_F(AAXTest, WakeUpsWithoutARequestKeepTheDefaultsTheHostWasGiven)
{
    auto instance = makeInstance();
    const double initialDefault = instance->parameters()->GetParameterByID("5")->GetNormalizedDefaultValue();
    // If the default were already 0.625, the checks below could not tell a kept default from a
    // replaced one.
    ASSERT_NE(initialDefault, 0.625);
    ASSERT_EQ(instance->setParameter("5", 0.625), AAX_SUCCESS);
    AAX_CEffectGUI* view = instance->openView(nullptr);
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(view->TimerWakeup(), AAX_SUCCESS);
    const AAX_IParameter* held = instance->parameters()->GetParameterByID("5");
    EXPECT_DOUBLE_EQ(held->GetNormalizedDefaultValue(), initialDefault);
    EXPECT_DOUBLE_EQ(held->GetNormalizedValue(), 0.625);

    AEffect* record = adapterOf(*instance)->getAeffect();
    OTAAXWrapperParameters::UniClientCallback(record, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    ASSERT_EQ(view->TimerWakeup(), AAX_SUCCESS);
    // The parameter is looked up again because a rebuild may replace the objects, so held is not
    // used past this point. The value set through the host has now become the default.
    EXPECT_DOUBLE_EQ(instance->parameters()->GetParameterByID("5")->GetNormalizedDefaultValue(), 0.625);
}

TEST_F(AAXTest, RebuildKeepsTheMasterBypass)
{
    auto instance = makeInstance();
    instance->setBypass(true);
    // Called directly, without a view or a timer. Parameter 0 is the bypass, and its 1.0 must
    // survive the new list.
    adapterOf(*instance)->updateParameters();
    EXPECT_DOUBLE_EQ(instance->parameters()->GetParameter(0)->GetNormalizedValue(), 1.0);
    instance->postPackets();
}
