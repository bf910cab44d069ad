#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/envelopes/multipointenvelope.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ombrix {
namespace {

// A component kind with one value that its constructor sets and setParameter changes.
class Level : public Component<Level> {
public:
    void setParameter(Korvane::int32, double v) override { value = v; }
    double getParameter(Korvane::int32) override { return value; }
    double value = 0.25;
};

TEST(DefaultComponents, TheSharedDefaultMakesPlainIndependentInstancesFromTheConstructor) {
    DefaultComponent<Level> shared;
    EXPECT_TRUE(shared.isShared());
    shared.setParameter(0, 0.9); // forwarded to the kind's own setter
    EXPECT_DOUBLE_EQ(shared.getParameter(0), 0.9);
    std::unique_ptr<ComponentBase> own(shared.clone());
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->isShared());
    EXPECT_NE(dynamic_cast<Level*>(own.get()), nullptr);
    EXPECT_EQ(dynamic_cast<DefaultComponent<Level>*>(own.get()), nullptr);
    EXPECT_DOUBLE_EQ(own->getParameter(0), 0.25); // the default's values are not copied
    own->setParameter(0, 0.5);
    EXPECT_DOUBLE_EQ(shared.getParameter(0), 0.9);
    // A plain kind makes no instances of its own.
    EXPECT_EQ(own->clone(), nullptr);
}

TEST(DefaultComponents, EnvelopeDefaultsCloneIntoTheirOwnShapes) {
    DefaultComponent<ZoneEnvelope> amp;
    DefaultFlatMPEnvelope pitch;
    EXPECT_TRUE(amp.isShared());
    EXPECT_TRUE(pitch.isShared());
    std::unique_ptr<ComponentBase> ampOwn(amp.clone());
    std::unique_ptr<ComponentBase> pitchOwn(pitch.clone());
    auto* a = dynamic_cast<ZoneEnvelope*>(ampOwn.get());
    auto* p = dynamic_cast<ZoneEnvelope*>(pitchOwn.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(a->isShared());
    EXPECT_FALSE(p->isShared());
    ZoneEnvelope plain;
    ASSERT_EQ(a->pointCount(), plain.pointCount());
    for (Korvane::uint32 i = 0; i < plain.pointCount(); ++i) {
        float t0, l0, c0, t1, l1, c1;
        ASSERT_TRUE(plain.getPoint(i, t0, l0, c0));
        ASSERT_TRUE(a->getPoint(i, t1, l1, c1));
        EXPECT_EQ(t0, t1);
        EXPECT_EQ(l0, l1);
    }
    // The flat default's instances are flat and inactive at level 0.
    ASSERT_EQ(p->pointCount(), 4u);
    for (Korvane::uint32 i = 0; i < 4; ++i) {
        float t, l, c;
        ASSERT_TRUE(p->getPoint(i, t, l, c));
        EXPECT_EQ(l, 0.0f);
    }
    EXPECT_FALSE(p->isActive());
}

} // namespace
} // namespace Ombrix
