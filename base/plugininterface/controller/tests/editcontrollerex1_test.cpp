// Units and program lists of the extended edit controller: what the host reads, and the changes the
// host's unit handler hears of.
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/plugininterface/controller/editcontrollerex1.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Korvane::Qev {
namespace {

// A host's component handler that also offers the unit handler when asked to, and records the unit
// handler's calls.
class FakeUnitHost : public FObject, public IComponentHandler, public IUnitHandler {
public:
    explicit FakeUnitHost(bool unitHandler) : unitHandler(unitHandler) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IComponentHandler)
        if (unitHandler) {
            KR_QUERY_INTERFACE(iid, obj, IUnitHandler)
        }
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
    tresult notifyUnitSelection(UnitID unitId) override {
        selections.push_back(unitId);
        return kResultOk;
    }
    tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) override {
        listChanges.emplace_back(listId, programIndex);
        return kResultOk;
    }

    bool unitHandler;
    std::vector<UnitID> selections;
    std::vector<std::pair<ProgramListID, int32>> listChanges;
};

std::u16string text(const String128 value) {
    return std::u16string(value);
}

using TestSupport::refCountOf;

TEST(KitCtrlUnits, UnitsAndSelection) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    IUnitInfo* host = controller.get();
    EXPECT_EQ(host->getUnitCount(), 0);
    EXPECT_TRUE(controller->addUnit(new Unit(u"Root", kRootUnitId)));
    const std::u16string longName(200, u'n');
    EXPECT_TRUE(controller->addUnit(new Unit(longName.c_str(), 1, kRootUnitId, 5)));
    EXPECT_TRUE(controller->addUnit(new Unit(nullptr, 2, 1)));
    EXPECT_FALSE(controller->addUnit(nullptr));
    ASSERT_EQ(host->getUnitCount(), 3);

    UnitInfo info{};
    ASSERT_EQ(host->getUnitInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(info.parentUnitId, kRootUnitId);
    EXPECT_EQ(info.programListId, 5);
    EXPECT_EQ(text(info.name), std::u16string(127, u'n'));
    ASSERT_EQ(host->getUnitInfo(2, info), kResultOk);
    EXPECT_EQ(text(info.name), u"");
    EXPECT_EQ(info.programListId, kNoProgramListId);
    ASSERT_EQ(host->getUnitInfo(0, info), kResultOk);
    EXPECT_EQ(info.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(host->getUnitInfo(3, info), kResultFalse);
    EXPECT_EQ(host->getUnitInfo(-1, info), kResultFalse);

    EXPECT_EQ(host->getSelectedUnit(), kRootUnitId);
    EXPECT_EQ(host->selectUnit(99), kResultOk); // not checked
    EXPECT_EQ(host->getSelectedUnit(), 99);

    EXPECT_EQ(controller->notifyUnitSelection(), kResultFalse); // no handler
    IPtr<FakeUnitHost> plainHost(new FakeUnitHost(false), false);
    controller->setComponentHandler(plainHost);
    EXPECT_EQ(controller->notifyUnitSelection(), kResultFalse); // handler without the unit interface
    IPtr<FakeUnitHost> unitHost(new FakeUnitHost(true), false);
    controller->setComponentHandler(unitHost);
    EXPECT_EQ(controller->notifyUnitSelection(), kResultOk);
    EXPECT_EQ(unitHost->selections, std::vector<UnitID>{99});

    UnitID unit = 7;
    EXPECT_EQ(host->getUnitByBus(0, 0, 0, 0, unit), kResultFalse);
    EXPECT_EQ(host->setUnitProgramData(0, 0, nullptr), kResultFalse);
    controller->terminate();
    EXPECT_EQ(host->getUnitCount(), 3); // units survive terminate
}

TEST(KitCtrlUnits, QueriesAndClass) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    void* answer = nullptr;
    ASSERT_EQ(controller->queryInterface(IUnitInfo::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IUnitInfo*>(controller.get()));
    static_cast<IUnitInfo*>(answer)->release();
    ASSERT_EQ(static_cast<IUnitInfo*>(controller.get())->queryInterface(IEditController::iid.toTUID(), &answer),
              kResultOk);
    EXPECT_EQ(answer, static_cast<IEditController*>(controller.get()));
    static_cast<IEditController*>(answer)->release();
    EXPECT_STREQ(controller->className(), "EditControllerEx1");
    for (const char8* name : {"EditController", "ComponentBase", "FObject"})
        EXPECT_TRUE(controller->isTypeOf(name));
}

TEST(KitCtrlProgramList, ListsInOrderOfAddingAndUniqueIds) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    IUnitInfo* host = controller.get();
    auto* five = new ProgramList(u"Five", 5, kRootUnitId);
    EXPECT_TRUE(controller->addProgramList(five));
    EXPECT_TRUE(controller->addProgramList(new ProgramList(u"Three", 3, 1)));
    auto* duplicate = new ProgramList(u"Again", 5, kRootUnitId);
    duplicate->addRef(); // kept by the test to see it released
    EXPECT_FALSE(controller->addProgramList(duplicate));
    EXPECT_EQ(refCountOf(duplicate), 1u);
    duplicate->release();
    EXPECT_FALSE(controller->addProgramList(nullptr));
    EXPECT_EQ(host->getProgramListCount(), 2);

    ProgramListInfo info{};
    ASSERT_EQ(host->getProgramListInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 5);
    EXPECT_EQ(text(info.name), u"Five");
    ASSERT_EQ(host->getProgramListInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 3);
    EXPECT_EQ(host->getProgramListInfo(2, info), kResultFalse);
    EXPECT_EQ(host->getProgramListInfo(-1, info), kResultFalse);
    EXPECT_EQ(controller->getProgramList(5), five);
    EXPECT_EQ(controller->getProgramList(4), nullptr);

    String128 name{};
    EXPECT_EQ(host->getProgramName(4, 0, name), kResultFalse);
    EXPECT_EQ(host->getProgramInfo(4, 0, "MusicalInstrument", name), kResultFalse);
    EXPECT_EQ(host->hasProgramPitchNames(4, 0), kResultFalse);
    EXPECT_EQ(host->getProgramPitchName(4, 0, 60, name), kResultFalse);
    EXPECT_EQ(controller->setProgramName(4, 0, u"x"), kResultFalse);
}

TEST(KitCtrlProgramList, ProgramNamesAndAttributes) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    IUnitInfo* host = controller.get();
    auto* list = new ProgramList(u"Banks", 1, kRootUnitId);
    controller->addProgramList(list);
    EXPECT_EQ(list->addProgram(u"Piano"), 0);
    const std::u16string longName(200, u'p');
    EXPECT_EQ(list->addProgram(longName.c_str()), 1);
    EXPECT_EQ(list->getInfo().programCount, 2);

    String128 name{};
    ASSERT_EQ(host->getProgramName(1, 0, name), kResultOk);
    EXPECT_EQ(text(name), u"Piano");
    ASSERT_EQ(host->getProgramName(1, 1, name), kResultOk);
    EXPECT_EQ(text(name), std::u16string(127, u'p'));
    EXPECT_EQ(name[127], 0);
    EXPECT_EQ(host->getProgramName(1, 2, name), kResultFalse);
    EXPECT_EQ(host->getProgramName(1, -1, name), kResultFalse);
    EXPECT_EQ(controller->setProgramName(1, 0, u"Grand"), kResultOk);
    EXPECT_EQ(controller->setProgramName(1, 5, u"Grand"), kResultFalse);
    host->getProgramName(1, 0, name);
    EXPECT_EQ(text(name), u"Grand");

    String128 value{};
    EXPECT_TRUE(list->setProgramInfo(0, "MusicalInstrument", u"Keys"));
    EXPECT_TRUE(list->setProgramInfo(0, "MusicalInstrument", u"Strings")); // the first value stays
    EXPECT_TRUE(list->setProgramInfo(1, "MusicalStyle", u""));
    EXPECT_FALSE(list->setProgramInfo(2, "MusicalInstrument", u"Keys"));
    ASSERT_EQ(host->getProgramInfo(1, 0, "MusicalInstrument", value), kResultOk);
    EXPECT_EQ(text(value), u"Keys");
    EXPECT_EQ(host->getProgramInfo(1, 0, "musicalinstrument", value), kResultFalse); // case-sensitive
    EXPECT_EQ(host->getProgramInfo(1, 1, "MusicalStyle", value), kResultFalse);      // empty value
    EXPECT_EQ(host->getProgramInfo(1, 1, "MusicalInstrument", value), kResultFalse);
    EXPECT_EQ(host->getProgramInfo(1, 7, "MusicalInstrument", value), kResultFalse);

    // A plain list has no pitch names.
    EXPECT_EQ(host->hasProgramPitchNames(1, 0), kResultFalse);
    EXPECT_EQ(host->getProgramPitchName(1, 0, 60, name), kResultFalse);

    // The copy keeps names but not attributes.
    IPtr<ProgramList> copy(new ProgramList(*list), false);
    EXPECT_EQ(copy->getCount(), 2);
    ASSERT_EQ(copy->getProgramName(0, name), kResultOk);
    EXPECT_EQ(text(name), u"Grand");
    EXPECT_EQ(copy->getProgramInfo(0, "MusicalInstrument", value), kResultFalse);
}

TEST(KitCtrlProgramList, PitchNamesReportChangesToTheUnitHandler) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    IUnitInfo* host = controller.get();
    IPtr<FakeUnitHost> unitHost(new FakeUnitHost(true), false);
    controller->setComponentHandler(unitHost);
    auto* list = new ProgramListWithPitchNames(u"Drums", 8, kRootUnitId);
    ASSERT_TRUE(controller->addProgramList(list));
    EXPECT_TRUE(list->isTypeOf("ProgramList"));
    list->addProgram(u"Kit 1");
    list->addProgram(u"Kit 2");

    EXPECT_EQ(host->hasProgramPitchNames(8, 0), kResultFalse);
    EXPECT_TRUE(list->setPitchName(0, 36, u"Kick"));
    EXPECT_EQ(unitHost->listChanges, (std::vector<std::pair<ProgramListID, int32>>{{8, -1}}));
    EXPECT_EQ(host->hasProgramPitchNames(8, 0), kResultOk);
    EXPECT_EQ(host->hasProgramPitchNames(8, 1), kResultFalse);
    EXPECT_EQ(host->hasProgramPitchNames(8, 2), kResultFalse);

    String128 name{};
    ASSERT_EQ(host->getProgramPitchName(8, 0, 36, name), kResultOk);
    EXPECT_EQ(text(name), u"Kick");
    EXPECT_TRUE(list->setPitchName(0, 36, u"Bass Drum")); // replaces
    host->getProgramPitchName(8, 0, 36, name);
    EXPECT_EQ(text(name), u"Bass Drum");
    EXPECT_EQ(host->getProgramPitchName(8, 0, 38, name), kResultFalse);
    EXPECT_TRUE(list->setPitchName(0, 38, u""));
    EXPECT_EQ(host->getProgramPitchName(8, 0, 38, name), kResultFalse); // empty name
    const std::u16string longName(130, u'd');
    EXPECT_TRUE(list->setPitchName(1, 40, longName.c_str()));
    ASSERT_EQ(host->getProgramPitchName(8, 1, 40, name), kResultOk);
    EXPECT_EQ(text(name), std::u16string(127, u'd'));
    EXPECT_FALSE(list->setPitchName(2, 36, u"x"));
    EXPECT_EQ(unitHost->listChanges.size(), 4u);

    EXPECT_TRUE(list->removePitchName(0, 36));
    EXPECT_FALSE(list->removePitchName(0, 36));
    EXPECT_FALSE(list->removePitchName(5, 36));
    EXPECT_EQ(unitHost->listChanges.size(), 5u);
    EXPECT_EQ(host->getProgramPitchName(8, 0, 36, name), kResultFalse);
    EXPECT_EQ(controller->notifyProgramListChange(8, 1), kResultOk);
    EXPECT_EQ(unitHost->listChanges.back(), (std::pair<ProgramListID, int32>{8, 1}));
    controller->setComponentHandler(nullptr);
    EXPECT_EQ(controller->notifyProgramListChange(8, 1), kResultFalse);
}

TEST(KitCtrlProgramList, ProgramParameterSelectsPrograms) {
    IPtr<EditControllerEx1> controller(new EditControllerEx1, false);
    auto* list = new ProgramList(u"Presets", 12, 3);
    controller->addProgramList(list);
    for (const char16* program : {u"Soft", u"Bright", u"Dark"})
        list->addProgram(program);

    Parameter* parameter = list->getParameter();
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(list->getParameter(), parameter); // the same object on later calls
    EXPECT_TRUE(parameter->isTypeOf("StringListParameter"));
    const ParameterInfo& info = parameter->getInfo();
    EXPECT_EQ(info.id, 12u);
    EXPECT_EQ(info.stepCount, 2);
    EXPECT_EQ(info.flags, 0x8009);
    EXPECT_EQ(info.unitID, 3);
    EXPECT_EQ(text(info.title), u"Presets");
    EXPECT_EQ(parameter->toPlain(1.0), 2.);
    EXPECT_EQ(parameter->toPlain(0.4), 1.);
    String128 name{};
    parameter->toString(0.4, name);
    EXPECT_EQ(text(name), u"Bright");

    // The controller's container takes the parameter's first reference; it stays valid for the list
    // even after the controller let go of its parameters.
    struct Publisher : EditControllerEx1 {
        void publish(Parameter* p) { parameters.addParameter(p); }
    };
    IPtr<Publisher> publisher(new Publisher, false);
    auto* published = new ProgramList(u"Bank", 20, kRootUnitId);
    publisher->addProgramList(published);
    published->addProgram(u"One");
    publisher->publish(published->getParameter());
    ASSERT_EQ(publisher->getParameterCount(), 1);
    ParameterInfo publishedInfo{};
    ASSERT_EQ(publisher->getParameterInfoByTag(20, publishedInfo), kResultOk);
    publisher->terminate();
    EXPECT_EQ(publisher->getParameterCount(), 0);
    ASSERT_NE(published->getParameter(), nullptr);
    EXPECT_EQ(published->getParameter()->getInfo().id, 20u);

    // The first list's parameter was never handed to a container: its first reference is the caller's.
    parameter->release();
}

} // namespace
} // namespace Korvane::Qev
