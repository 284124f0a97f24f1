// Copies of templates: components, field values, references and creation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/math.h"
#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds references into its own tree and out of it.
class Linker : public engine::Behaviour<Linker, "Linker"> {
public:
    engine::Ref<engine::GameObject> inner;     // a child of the template
    engine::Ref<Probe> inner_probe;            // a component of the template
    engine::Ref<engine::GameObject> outer;     // an object of the scene
    engine::Ref<engine::GameObject> self;      // the template's root
    engine::Ref<engine::GameObject> gone;      // something destroyed since
    // Holds one reference into the tree and one out of it, so that elements of a list are seen to
    // be handled one by one.
    std::vector<engine::Ref<engine::GameObject>> list;
    std::int32_t count = 0;
    // Only count is described. The references are not, and the tests below still expect them to be
    // retargeted, so that must not depend on this description.
    static void describe(engine::TypeBuilder<Linker>& t) { t.field("count", &Linker::count); }
};

// A copy that builds its list one element at a time, so that the list's
// storage moves while the copy is made.
class Grower : public engine::Behaviour<Grower, "Grower"> {
public:
    std::vector<engine::Ref<engine::GameObject>> items;
    // Declaring the copy constructor takes away the implicit default one, which adding a fresh
    // Grower needs.
    Grower() = default;
    Grower(const Grower& o) : Behaviour(o) {
        // No room is reserved, on purpose: each growth moves the references already copied to new
        // addresses. A reserve call would remove the very case this class is for.
        for (const auto& r : o.items) items.push_back(r);
    }
};

// The template tree is Visitor, Head, Hat, each under the one before, with Outside apart from it.
// Members are initialised in the order they are declared, so the world must stand before the
// objects made in it.
struct Copies : ::testing::Test {
    engine::World w;
    Journal j;
    engine::GameObject& outside = w.create("Outside");
    engine::GameObject& tmpl = w.create_template("Visitor");
    engine::GameObject& head = w.create("Head", &tmpl);
    engine::GameObject& hat = w.create("Hat", &head);

    void SetUp() override {
        tmpl.set_tag("Enemy");
        tmpl.set_layer(3);
        tmpl.set_local_scale(glm::vec3(2.0f));
        head.set_local_position(glm::vec3(0, 1, 0));
        auto& p = tmpl.add<Probe>(&j, "visitor");
        // A value that a fresh Probe would not be expected to have, so that a copied field can be
        // told from a default one.
        p.updates = 7;
        auto& hp = head.add<Probe>(&j, "head");
        auto& l = tmpl.add<Linker>();
        l.inner = &hat;
        l.inner_probe = &hp;
        l.outer = &outside;
        l.self = &tmpl;
        l.count = 5;
        l.list = {engine::Ref<engine::GameObject>(&head), engine::Ref<engine::GameObject>(&outside)};
        auto& doomed = w.create("Doomed");
        l.gone = &doomed;
        // The reference is set first and its target removed afterwards, by the frame that follows.
        // This gives a reference that has lost its object, not one that was never set.
        w.destroy(doomed);
        w.frame();
        // Drops whatever the setup itself wrote, so each test sees only the events it causes.
        j.clear();
    }
};

TEST_F(Copies, TemplatesAreNeverActiveNorCreated) {
    EXPECT_FALSE(tmpl.active_in_scene());
    EXPECT_FALSE(hat.active_in_scene());
    EXPECT_TRUE(tmpl.is_template());
    EXPECT_TRUE(hat.is_template());
    // A search of the world passes over templates, even though Linker sits on one.
    EXPECT_EQ(w.find_first<Linker>(), nullptr);
    w.run_frames(2);
    EXPECT_THAT(j, IsEmpty());
}

TEST_F(Copies, CopyCarriesComponentsFieldsAndPose) {
    glm::quat turn = engine::euler({0, 90, 0});
    // The position and rotation given here replace those of the template's root. Its scale, and
    // the local poses of its children, come from the template.
    auto& copy = w.instantiate(tmpl, glm::vec3(4, 0, 0), turn);
    EXPECT_EQ(copy.name(), "Visitor (Clone)");
    EXPECT_EQ(std::string(engine::World::clone_suffix), " (Clone)");
    EXPECT_FALSE(copy.is_template());
    EXPECT_EQ(copy.tag(), "Enemy");
    EXPECT_EQ(copy.layer(), 3);
    EXPECT_EQ(copy.local_position(), glm::vec3(4, 0, 0));
    EXPECT_EQ(copy.local_rotation(), turn);
    EXPECT_EQ(copy.local_scale(), glm::vec3(2.0f));
    ASSERT_NE(copy.find_child("Head/Hat"), nullptr) << "children keep their names";
    EXPECT_EQ(copy.find_child("Head")->local_position(), glm::vec3(0, 1, 0));
    Probe* p = copy.get<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->label, "visitor");
    EXPECT_EQ(p->updates, 7);
    EXPECT_EQ(copy.get<Linker>()->count, 5);
    EXPECT_EQ(tmpl.get<Probe>()->updates, 7) << "the template is left alone";
}

// A reference is retargeted by where it points: inside the copied tree it moves to the matching
// object or component of the copy, outside it stays. The template's own references must come
// through unchanged.
TEST_F(Copies, ReferencesIntoTheCopiedTreePointAtTheCopies) {
    auto& copy = w.instantiate(tmpl, glm::vec3(0), glm::quat(1, 0, 0, 0));
    Linker* l = copy.get<Linker>();
    EXPECT_EQ(l->inner.get(), copy.find_child("Head/Hat"));
    EXPECT_EQ(l->inner_probe.get(), copy.find_child("Head")->get<Probe>());
    EXPECT_EQ(l->self.get(), &copy);
    EXPECT_EQ(l->outer.get(), &outside) << "references out of the tree are kept";
    EXPECT_FALSE(l->gone) << "a reference to something gone stays empty";
    ASSERT_EQ(l->list.size(), 2u);
    EXPECT_EQ(l->list[0].get(), copy.find_child("Head"));
    EXPECT_EQ(l->list[1].get(), &outside);
    Linker* original = tmpl.get<Linker>();
    EXPECT_EQ(original->inner.get(), &hat);
    EXPECT_EQ(original->self.get(), &tmpl);
}

TEST_F(Copies, ReferencesMovedWhileTheCopyIsMadeAreRetargeted) {
    auto& g = tmpl.add<Grower>();
    // Odd places point into the tree and even ones out of it. Of the nine, places 1, 3, 5 and 7
    // must change and the other five stay, and nine elements are enough to make the list grow
    // several times.
    for (int i = 0; i < 9; ++i) g.items.push_back(engine::Ref<engine::GameObject>(i % 2 ? &head : &outside));
    auto& copy = w.instantiate(tmpl, nullptr);
    const auto& items = copy.get<Grower>()->items;
    ASSERT_EQ(items.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(items[i].get(), i % 2 ? copy.find_child("Head") : &outside) << i;
}

TEST_F(Copies, CopyIsCreatedAtOnceAndStartedNextFrame) {
    auto& copy = w.instantiate(tmpl, glm::vec3(0), glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(copy.active_in_scene());
    // Each object is woken and enabled before its child is, all within the call. The start events
    // wait for the next frame.
    EXPECT_THAT(j, ElementsAre("visitor.awake", "visitor.on_enable", "head.awake", "head.on_enable"));
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("visitor.start", "head.start"));
}

TEST_F(Copies, CopyDestroyedInItsFirstFrameIsNeverStarted) {
    auto& copy = w.instantiate(tmpl, glm::vec3(0), glm::quat(1, 0, 0, 0));
    w.destroy(copy);
    w.frame();
    // The journal is not cleared here, so it shows the whole life of the copy. Both objects are
    // disabled before either is destroyed, and no start comes between.
    EXPECT_THAT(j, ElementsAre("visitor.awake", "visitor.on_enable", "head.awake", "head.on_enable",
                               "visitor.on_disable", "head.on_disable", "visitor.on_destroy", "head.on_destroy"));
}

TEST_F(Copies, CopyUnderAParentKeepsTheLocalPose) {
    auto& parent = w.create("Porch");
    parent.set_local_position(glm::vec3(10, 0, 0));
    tmpl.set_local_position(glm::vec3(1, 2, 3));
    // With a parent and no pose, the template's local pose is kept and the parent's is added on
    // top: 10 + 1 gives 11 along x.
    auto& copy = w.instantiate(tmpl, &parent);
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(copy.local_position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy.position(), glm::vec3(11, 2, 3));
    EXPECT_EQ(parent.children().back(), &copy);

    auto& hidden = w.create("Hidden");
    hidden.set_active(false);
    // The first copy has already written its events, so they are cleared before the hidden one is
    // made.
    j.clear();
    auto& dormant = w.instantiate(tmpl, &hidden);
    EXPECT_FALSE(dormant.active_in_scene());
    EXPECT_THAT(j, IsEmpty()) << "created once its parent shows";
    hidden.set_active(true);
    EXPECT_THAT(j, ElementsAre("visitor.awake", "visitor.on_enable", "head.awake", "head.on_enable"));
}

// The two ways of being off differ. The hidden Hat writes nothing at all, while the disabled Probe
// on Head is still woken and only its on_enable is left out.
TEST_F(Copies, HiddenChildrenAndDisabledComponentsStaySo) {
    hat.set_active(false);
    hat.add<Probe>(&j, "hat");
    head.get<Probe>()->set_enabled(false);
    auto& copy = w.instantiate(tmpl, nullptr);
    EXPECT_FALSE(copy.find_child("Head/Hat")->active_in_scene());
    EXPECT_FALSE(copy.find_child("Head")->get<Probe>()->enabled());
    EXPECT_THAT(j, ElementsAre("visitor.awake", "visitor.on_enable", "head.awake"));
}

TEST_F(Copies, CopiesMadeInsideABuildAreCreatedWithTheBuild) {
    std::vector<engine::GameObject*> made;
    // Inside a build the copies exist and can be changed, but their awake waits until the function
    // returns. That leaves time to set the labels that awake then writes.
    w.build([&] {
        made.push_back(&w.instantiate(tmpl, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0)));
        auto& holder = w.create("Holder");
        made.push_back(&w.instantiate(tmpl, &holder));
        EXPECT_THAT(j, IsEmpty()) << "nothing is created inside the build";
        made[0]->get<Probe>()->label = "first";  // set after the copy, seen by its awake
        made[1]->get<Probe>()->label = "second";
    });
    // The events follow the order in which the copies were made, and each copy is finished with
    // its child before the next begins.
    EXPECT_THAT(j, ElementsAre("first.awake", "first.on_enable", "head.awake", "head.on_enable", "second.awake",
                               "second.on_enable", "head.awake", "head.on_enable"));
    EXPECT_TRUE(made[0]->active_in_scene());
    EXPECT_TRUE(made[1]->active_in_scene());
    EXPECT_EQ(made[1]->get<Linker>()->inner.get(), made[1]->find_child("Head/Hat"));
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("first.start", "head.start", "second.start", "head.start"));
}

TEST_F(Copies, ButtonsInTheCopyCallTheCopiesComponents) {
    auto& b = head.add<engine::Button>();
    // The button is bound to the template's own Probe, so the copy must redirect the target as it
    // does a reference. A click on the copy then counts there and leaves the template at 0.
    b.bind(*tmpl.get<Probe>(), "ping");
    auto& copy = w.instantiate(tmpl, nullptr);
    ASSERT_TRUE(copy.find_child("Head")->get<engine::Button>()->click());
    EXPECT_EQ(copy.get<Probe>()->pings, 1);
    EXPECT_EQ(tmpl.get<Probe>()->pings, 0);
}

// The source may be an ordinary object or itself a copy. The suffix is added to whatever name the
// source has, so a copy of a copy carries it twice.
TEST_F(Copies, CopyOfASceneObjectWorksToo) {
    auto& copy1 = w.instantiate(outside, nullptr);
    auto& copy2 = w.instantiate(copy1, nullptr);
    EXPECT_EQ(copy1.name(), "Outside (Clone)");
    EXPECT_EQ(copy2.name(), "Outside (Clone) (Clone)");
}

}  // namespace
