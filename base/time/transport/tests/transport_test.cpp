#include "base/time/transport/durezidadad.h"

#include "base/core/object/iptr.h"
#include "base/time/tempo/tempotrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

// Records what it is told into a shared log.
class Listener : public ITransport {
public:
    Listener(std::vector<std::string>& log, const char* name, double value = 0.0)
        : log(log), name(name), value(value) {}
    bool start() override { return record("start"); }
    bool stop() override { return record("stop"); }
    bool interrupt(int32 reason) override { return record("interrupt " + std::to_string(reason)); }
    bool notifyValue(int32 v) override { return record("value " + std::to_string(v)); }
    void setCycleRange(const TTime& from, const TTime& to) override {
        record("cycle " + std::to_string(from.value) + " " + std::to_string(to.value));
    }
    double getTransportValue() override { return value; }

    std::vector<std::string>& log;
    std::string name;
    double value;

private:
    bool record(const std::string& what) {
        log.push_back(name + " " + what);
        return false;
    }
};

class Target : public IWakeup {
public:
    void wakeup(TTask*) override {}
};

TEST(TransportBase, PassesNotificationsToListenersInOrder) {
    IPtr<TTransport> transport(new TTransport, false);
    std::vector<std::string> log;
    Listener a(log, "a");
    Listener b(log, "b");
    EXPECT_TRUE(transport->addListener(&a));
    EXPECT_TRUE(transport->addListener(&b));
    EXPECT_TRUE(transport->start());
    transport->setCycleRange(TTime(secondsTimeDomain(), 1.0), TTime(secondsTimeDomain(), 2.0));
    EXPECT_TRUE(transport->stop());
    EXPECT_TRUE(transport->interrupt(7));
    EXPECT_TRUE(transport->notifyValue(3));
    EXPECT_TRUE(transport->notifyChange());
    EXPECT_TRUE(transport->notifyUpdate());
    std::vector<std::string> expected = {"a start",
                                         "b start",
                                         "a cycle 1.000000 2.000000",
                                         "b cycle 1.000000 2.000000",
                                         "a stop",
                                         "b stop",
                                         "a interrupt 7",
                                         "b interrupt 7",
                                         "a value 3",
                                         "b value 3"};
    EXPECT_EQ(log, expected);

    EXPECT_TRUE(transport->setState(5));
    EXPECT_EQ(transport->getState(), 5);
    EXPECT_EQ(a.getState(), 5);
    EXPECT_EQ(b.getState(), 5);

    // Removing an unknown listener changes nothing.
    Listener stranger(log, "c");
    EXPECT_TRUE(transport->removeListener(&stranger));
    EXPECT_EQ(transport->countListeners(), 2);
    EXPECT_TRUE(transport->removeListener(&a));
    log.clear();
    transport->start();
    EXPECT_EQ(log, std::vector<std::string>{"b start"});
    transport->removeListener(&b);
}

TEST(TransportBase, TransportValueIsTheLargestAnswerAndAtLeastZero) {
    IPtr<TTransport> transport(new TTransport, false);
    EXPECT_EQ(transport->getTransportValue(), 0.0);
    EXPECT_TRUE(transport->start());
    std::vector<std::string> log;
    Listener a(log, "a", -3.0);
    Listener b(log, "b", -1.0);
    transport->addListener(&a);
    transport->addListener(&b);
    EXPECT_EQ(transport->getTransportValue(), 0.0);
    Listener c(log, "c", 4.5);
    transport->addListener(&c);
    EXPECT_EQ(transport->getTransportValue(), 4.5);
    EXPECT_EQ(transport->getPosition().value, 0.0);
    EXPECT_EQ(transport->getPosition().domain.getKind(), kTimeSeconds);
    // A clone copies state and listeners.
    transport->setState(2);
    IPtr<CmObject> copy(transport->clone(), false);
    auto* cloned = static_cast<TTransport*>(copy.get());
    EXPECT_EQ(cloned->getState(), 2);
    EXPECT_EQ(cloned->countListeners(), 3);
    EXPECT_TRUE(cloned->isTypeOf("CmObject"));
}

TEST(TransportShared, NewTransportState) {
    IPtr<DURezidadad> transport(new DURezidadad, false);
    EXPECT_FALSE(transport->isCycleActive());
    EXPECT_EQ(transport->getFrameRate(), kTime25fps);
    EXPECT_EQ(transport->getTransportValue(), 0.0);
    EXPECT_EQ(transport->getMusicalDomain().getKind(), kTimeTicks);
    EXPECT_EQ(transport->getMusicalDomain().getTempoTrack(), sharedTempoTrackInterface());
    EXPECT_EQ(DURezidadad::getSecondsDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(DURezidadad::getSecondsDomain().getPeriod(), 1.0);
    EXPECT_TRUE(transport->setSampleRate(44100.0));
    EXPECT_EQ(transport->getSampleRate(), 44100.0);
    EXPECT_FALSE(DURezidadad::isRunning());
    EXPECT_EQ(transport->getCurrentTime(), 0.0);
    EXPECT_EQ(transport->scheduleWakeup(nullptr, 0, 1.0), nullptr);
}

TEST(TransportShared, StartAndStopAreNotPassedOnButTheOwnCycleIs) {
    IPtr<DURezidadad> transport(new DURezidadad, false);
    std::vector<std::string> log;
    Listener a(log, "a", 9.0);
    transport->addListener(&a);
    EXPECT_FALSE(transport->start());
    EXPECT_FALSE(transport->stop());
    EXPECT_FALSE(transport->interrupt(1));
    transport->setCycleRange(TTime(secondsTimeDomain(), 5.0), TTime(secondsTimeDomain(), 8.0));
    EXPECT_EQ(log, std::vector<std::string>{"a cycle 0.000000 0.000000"});
    EXPECT_EQ(transport->getCycleStart().value, 0.0);
    EXPECT_EQ(transport->getCycleEnd().value, 0.0);
    EXPECT_EQ(transport->getTransportValue(), 0.0); // its own value, not the listeners'
    transport->setState(4);
    EXPECT_EQ(a.getState(), 4);
    transport->removeListener(&a);
}

TEST(TransportShared, TasksJoinTheirListsAndLeave) {
    IPtr<DURezidadad> transport(new DURezidadad, false);
    Target target;
    TTask* clock = transport->addTask(&target, 1, 0.5, 0, false);
    TTask* position = transport->addTask(&target, 2, 0.1, 3, false);
    TTask* scrub = transport->addTask(&target, 0, 0.04, 1, true);
    TTask* nowhere = transport->addTask(&target, 4, 1.0, 0, true);
    ASSERT_TRUE(clock && position && scrub && nowhere);
    EXPECT_EQ(transport->getClockTasks().count(), 1);
    EXPECT_EQ(transport->getPositionTasks().count(), 1);
    EXPECT_EQ(transport->getThirdTasks().count(), 1);
    EXPECT_EQ(transport->getClockTasks().getFirst(), clock);
    EXPECT_EQ(scrub->interval, 0.04);
    EXPECT_EQ(scrub->tag, 0);
    EXPECT_EQ(position->start, 0.0);
    EXPECT_TRUE(clock->isA("CmIDLink"));

    // A clone gets copies of the tasks in lists of its own.
    IPtr<CmObject> copy(transport->clone(), false);
    auto* cloned = static_cast<DURezidadad*>(copy.get());
    EXPECT_EQ(cloned->getClockTasks().count(), 1);
    EXPECT_NE(cloned->getClockTasks().getFirst(), clock);
    EXPECT_EQ(static_cast<TTask*>(cloned->getPositionTasks().getFirst())->tag, 2);
    EXPECT_EQ(cloned->getFrameRate(), kTime25fps);
    EXPECT_FALSE(cloned->getMusicalDomain().differs(transport->getMusicalDomain()));

    EXPECT_FALSE(transport->removeTask(nullptr));
    EXPECT_EQ(transport->getClockTasks().count(), 1);
    EXPECT_TRUE(transport->removeTask(nowhere));
    EXPECT_TRUE(transport->removeTask(scrub));
    EXPECT_TRUE(transport->removeTask(position));
    EXPECT_TRUE(transport->removeTask(clock));
    EXPECT_EQ(transport->getClockTasks().count(), 0);
    EXPECT_EQ(transport->getPositionTasks().count(), 0);
    EXPECT_EQ(transport->getThirdTasks().count(), 0);
    // The clone's tasks are still its own.
    EXPECT_EQ(cloned->getThirdTasks().count(), 1);
}

// Stand-ins for the action processor and the transport device; they log their life.
std::vector<std::string>* lifeLog = nullptr;

class Part : public CmObject {
public:
    explicit Part(const char* name) : name(name) { lifeLog->push_back(std::string("make ") + name); }
    ~Part() override { lifeLog->push_back(std::string("delete ") + name); }
    std::string name;
};

TEST(TransportShared, StartupAndShutdownMakeAndDeleteInOrder) {
    std::vector<std::string> log;
    lifeLog = &log;
    setActionProcessorMaker([]() -> CmObject* { return new Part("processor"); });
    setTransportDeviceMaker([]() -> CmObject* {
        lifeLog->push_back(sharedTransport() ? "transport exists" : "no transport");
        return new Part("device");
    });
    ASSERT_EQ(sharedTransport(), nullptr);
    EXPECT_TRUE(transportStartup());
    ASSERT_NE(sharedTransport(), nullptr);
    EXPECT_NE(sharedActionProcessor(), nullptr);
    EXPECT_NE(sharedTransportDevice(), nullptr);
    DURezidadad* first = sharedTransport();
    EXPECT_TRUE(transportStartup());
    EXPECT_EQ(sharedTransport(), first);
    EXPECT_TRUE(transportShutdown());
    EXPECT_EQ(sharedTransport(), nullptr);
    EXPECT_EQ(sharedActionProcessor(), nullptr);
    EXPECT_EQ(sharedTransportDevice(), nullptr);
    std::vector<std::string> expected = {"make processor", "transport exists", "make device", "delete device",
                                         "delete processor"};
    EXPECT_EQ(log, expected);
    setActionProcessorMaker(nullptr);
    setTransportDeviceMaker(nullptr);
    lifeLog = nullptr;
}

} // namespace
} // namespace Korvane
