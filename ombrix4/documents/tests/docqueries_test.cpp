#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

TEST(DocQueries, KindsAnswerTheirInterfaces) {
    auto* program = new TestProgram;
    auto* layer = new TestLayer;
    auto* zone = new TestZone;
    IObjectDoc* p = program;
    IObjectDoc* l = layer;
    EXPECT_NE(queryILayerDoc(static_cast<Korvane::FUnknown*>(p)), nullptr);
    EXPECT_NE(queryIProgramDoc(p), nullptr);
    EXPECT_NE(queryIModuleContainerDoc(p), nullptr);
    EXPECT_EQ(queryIProgramDoc(l), nullptr);
    EXPECT_EQ(queryIZoneDoc(l), nullptr);
    EXPECT_EQ(queryIZoneDoc(static_cast<Korvane::FUnknown*>(static_cast<IObjectDoc*>(zone))),
              static_cast<IZoneDoc*>(zone));
    EXPECT_EQ(queryIInstanceDoc(nullptr), nullptr);
    EXPECT_EQ(queryObjectContext(nullptr), nullptr);
    auto* context = new ObjectContext;
    EXPECT_EQ(queryObjectContext(static_cast<IObjectContext*>(context)), context);
    context->release();
    zone->release();
    layer->release();
    program->release();
}

namespace {
std::string calls;
bool instanceCheck(IObjectDoc*, bool, int32) {
    calls += "I";
    return true;
}
bool layerCheck(IObjectDoc* instance, IObjectDoc*, bool, int32) {
    calls += instance ? "L+" : "L-";
    return false;
}
bool zoneCheck(IObjectDoc*, bool) {
    calls += "Z";
    return true;
}
} // namespace

TEST(DocQueries, FixDispatchesByKindInOrder) {
    DocumentChecks checks;
    checks.instance = instanceCheck;
    checks.layer = layerCheck;
    checks.zone = zoneCheck;
    setDocumentChecks(checks);
    auto* instance = new TestInstance;
    auto* program = new TestProgram;
    instance->bank->programs.insert(instance->bank, -1, program);
    auto* module = new TestMidiModule;
    struct Case {
        IObjectDoc* doc;
        IObjectDoc* owner;
        bool result;
        const char* calls;
    } cases[] = {{instance, nullptr, true, "I"},
                 {program, program, false, "L+"},
                 {module, nullptr, true, ""},
                 {nullptr, nullptr, true, ""}};
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(fixObjectDoc(c.doc, c.owner, true, 0), c.result);
        EXPECT_EQ(calls, c.calls);
    }
    setDocumentChecks(DocumentChecks());
    module->release();
    program->release();
    instance->release();
}
