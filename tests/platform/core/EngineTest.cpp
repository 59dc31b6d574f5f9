/*
 * Drives an Engine frame by frame and checks hook order, cloning, delayed destruction, lookup by
 * name and the frame on which each wait in a routine ends. The fixture owns the engine and an
 * event list, which Recorder components reach through a file-wide pointer. Tests build their
 * objects, call Start, run frames where needed, and clear the list between stages so that each
 * comparison covers one step. Runner keeps its own log, stamped with frame numbers.
 */
#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points at the running fixture's list from SetUp to TearDown and is null otherwise, so a hook
// sent while the fixture is being destroyed is dropped.
std::vector<std::string>* g_events = nullptr;

// Records every hook it receives as "name:Hook".
class Recorder : public ComponentOf<Recorder> {
public:
    const char* TypeName() const override { return "Recorder"; }
    std::string tag;
    Recorder* partner = nullptr;
    GameObject* target = nullptr;

protected:
    void Log(const char* hook) const
    {
        if (g_events)
            g_events->push_back(tag + ":" + hook);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void OnDisable() override { Log("OnDisable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void OnDestroy() override { Log("OnDestroy"); }
    // Passes both pointers through the clone map, so that a copy refers to the copied partner and
    // target instead of those in the template. A new reference field needs its own line here.
    void RemapReferences(const CloneMap& map) override
    {
        map.Remap(partner);
        map.Remap(target);
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events = &events;
        // A fixed step makes frame counts predictable: 0.5 s is 30 frames.
        engine.SetFixedStep(1.0 / 60.0);
    }
    void TearDown() override { g_events = nullptr; }
    Recorder& Make(const std::string& name, GameObject* parent = nullptr)
    {
        auto& o = engine.CreateObject(name, parent);
        auto& r = o.AddComponent<Recorder>();
        // The tag is set after the component is added, which works because tests call Make before
        // the engine starts and wakes it. Otherwise Awake would be logged with an empty tag.
        r.tag = name;
        return r;
    }
    std::vector<std::string> events;
    Engine engine;
};

TEST_F(EngineTest, LifecycleOrderAndLateCreationOfInactiveObjects)
{
    auto& a = Make("a");
    auto& hidden = Make("hidden");
    hidden.gameObject().SetActive(false);
    Make("child", &hidden.gameObject());
    (void)a;

    engine.Start();
    // Neither hidden nor its child wakes, since an inactive parent holds back everything below it.
    EXPECT_EQ(events, (std::vector<std::string> {"a:Awake", "a:OnEnable"}));
    events.clear();

    engine.RunFrame();
    EXPECT_EQ(events, (std::vector<std::string> {"a:Start", "a:Update"}));
    events.clear();

    // Components of an object that starts inactive are created when it is first shown.
    hidden.gameObject().SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string> {"hidden:Awake", "hidden:OnEnable", "child:Awake", "child:OnEnable"}));
    events.clear();
    hidden.gameObject().SetActive(false);
    hidden.gameObject().SetActive(true);
    // Awake is missing this time because it runs once per component, while OnEnable and OnDisable
    // follow every change.
    EXPECT_EQ(events, (std::vector<std::string> {"hidden:OnDisable", "child:OnDisable", "hidden:OnEnable", "child:OnEnable"}));
    events.clear();
    engine.RunFrame();
    // Pending Start calls all run before the first Update of the frame, so a, though created
    // first, updates after the newcomers have started.
    EXPECT_EQ(events, (std::vector<std::string> {"hidden:Start", "child:Start", "a:Update", "hidden:Update", "child:Update"}));
}

TEST_F(EngineTest, InstantiateRepointsInnerReferencesAndWakesTheCopy)
{
    auto& tmpl = engine.CreateTemplate("tile");
    auto& root = tmpl.AddComponent<Recorder>();
    root.tag = "copy";
    auto& inner = engine.CreateObject("inner", &tmpl);
    auto& innerRec = inner.AddComponent<Recorder>();
    innerRec.tag = "innercopy";
    auto& outside = Make("outside");
    // Covers three kinds of reference: a component inside the template, an object inside it, and a
    // component outside it.
    root.partner = &innerRec;
    root.target = &inner;
    innerRec.partner = &outside;
    engine.Start();
    events.clear();

    GameObject& copy = Instantiate(tmpl, &outside.gameObject());
    EXPECT_EQ(events, (std::vector<std::string> {"copy:Awake", "copy:OnEnable", "innercopy:Awake", "innercopy:OnEnable"}));
    auto* copyRoot = copy.GetComponent<Recorder>();
    ASSERT_NE(copyRoot, nullptr);
    ASSERT_EQ(copy.ChildCount(), 1u);
    EXPECT_EQ(copyRoot->target, &copy.GetChild(0));
    EXPECT_EQ(copyRoot->partner, copy.GetChild(0).GetComponent<Recorder>());
    EXPECT_EQ(copy.GetChild(0).GetComponent<Recorder>()->partner, &outside) << "references outside the template stay";
    EXPECT_EQ(copy.parent(), &outside.gameObject());
    EXPECT_FALSE(tmpl.activeInHierarchy()) << "templates never wake";
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrameOrAfterADelay)
{
    auto& a = Make("a");
    auto& b = Make("b");
    engine.Start();
    engine.RunFrame();
    events.clear();

    Destroy(&a.gameObject());
    EXPECT_EQ(engine.RootObjects().size(), 2u) << "still there until the end of the frame";
    EXPECT_EQ(FindObject("a"), &a.gameObject());
    engine.RunFrame();
    EXPECT_EQ(engine.RootObjects().size(), 1u);
    EXPECT_EQ(FindObject("a"), nullptr);
    EXPECT_NE(std::find(events.begin(), events.end(), "a:OnDestroy"), events.end());

    Destroy(&b.gameObject(), 0.5f);
    // 29 frames make about 0.483 s, just short of the delay, so b must still be there; the 30th
    // removes it.
    for (int i = 0; i < 29; ++i)
        engine.RunFrame();
    EXPECT_EQ(engine.RootObjects().size(), 1u);
    engine.RunFrame();
    EXPECT_TRUE(engine.RootObjects().empty()) << "removed on the frame that reaches 0.5 s";
}

TEST_F(EngineTest, FindSeesOnlyActiveObjects)
{
    auto& parent = Make("parent");
    Make("needle", &parent.gameObject());
    engine.Start();
    EXPECT_NE(FindObject("needle"), nullptr);
    // Only the parent is switched off, yet the lookup must miss the child too.
    parent.gameObject().SetActive(false);
    EXPECT_EQ(FindObject("needle"), nullptr);
}

// A routine that logs each resumption, for checking the frame phases.
class Runner : public ComponentOf<Runner> {
public:
    const char* TypeName() const override { return "Runner"; }
    std::vector<std::string> log;
    TweenHandle tween;

    Routine Steps()
    {
        log.push_back("first@" + std::to_string(Time::frameCount()));
        co_await NextFrame();
        log.push_back("next@" + std::to_string(Time::frameCount()));
        co_await EndOfFrame();
        log.push_back("end@" + std::to_string(Time::frameCount()));
        // Already resumed in the end phase of this frame, so this second wait lasts until the end
        // of the next one.
        co_await EndOfFrame();
        log.push_back("end@" + std::to_string(Time::frameCount()));
        co_await WaitSeconds(0.5);
        log.push_back("half@" + std::to_string(Time::frameCount()));
        // v lives in the coroutine frame, so the references held by both lambdas stay valid while
        // the routine is suspended on WaitTween.
        float v = 0;
        tween = Engine::Current().tweens().To<float>(Life(), this, [&v] { return v; }, [&v](const float& x) { v = x; }, 1.0f, 0.3f);
        co_await WaitTween(tween);
        log.push_back("tween@" + std::to_string(Time::frameCount()));
    }
};

TEST_F(EngineTest, RoutinePhasesAtAFixedStep)
{
    auto& o = engine.CreateObject("r");
    auto& r = o.AddComponent<Runner>();
    engine.Start();
    engine.RunFrame(); // frame 1
    r.StartRoutine(r.Steps());
    EXPECT_EQ(r.log, (std::vector<std::string> {"first@1"})) << "the first step runs inside the call";
    // Covers frames 2 to 61, well past the last expected entry at 50.
    for (int i = 0; i < 60; ++i)
        engine.RunFrame();
    // next frame: 2; end of that frame: 2; the following end of frame: 3;
    // 0.5 s (30 frames) later: 33; a 0.3 s tween made then ticks from that
    // same frame on, 18 ticks: 33..50.
    EXPECT_EQ(r.log, (std::vector<std::string> {"first@1", "next@2", "end@2", "end@3", "half@33", "tween@50"}));
}

TEST_F(EngineTest, DeactivatingStopsRoutinesButDisablingDoesNot)
{
    auto& o = engine.CreateObject("r");
    auto& r = o.AddComponent<Runner>();
    engine.Start();
    engine.RunFrame();
    r.StartRoutine(r.Steps());
    r.SetEnabled(false);
    engine.RunFrame();
    // The three entries are first, next and end, which leaves the routine waiting for its second
    // end of frame.
    EXPECT_EQ(r.log.size(), 3u) << "a disabled component's routine goes on";
    o.SetActive(false);
    o.SetActive(true);
    // Enough frames for a live routine to finish, so an unchanged log shows that switching the
    // object back on does not revive it.
    for (int i = 0; i < 60; ++i)
        engine.RunFrame();
    EXPECT_EQ(r.log.size(), 3u) << "deactivation stopped it";
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

} // namespace
