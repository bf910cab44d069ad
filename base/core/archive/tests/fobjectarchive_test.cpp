#include "base/core/archive/fobjectarchive.h"

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Korvane {
namespace {

// Records what it is told.
struct RecordingHandler : IArchiveErrorHandler {
    void onArchiveError(int32 code, const char8* className) override {
        calls.emplace_back(code, className ? className : "<null>");
    }
    std::vector<std::pair<int32, std::string>> calls;
};

// An archive whose stream's good state the test sets; it records what its object operations are asked.
class TestArchive : public FObjectArchive {
public:
    using FObjectArchive::FObjectArchive;
    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    bool writeObject(CmObject* object, bool shared) override {
        lastWritten = object;
        lastShared = shared;
        return true;
    }
    CmObject* readObject(const char8* expected, bool flag) override {
        lastExpected = expected;
        lastFlag = flag;
        return nullptr;
    }
    bool writeClass(const MetaClass*) override { return true; }
    const MetaClass* readClass() override { return nullptr; }
    bool isStreamValid() override {
        ++validityAsked;
        return streamValid;
    }

    bool streamValid = true;
    int validityAsked = 0;
    CmObject* lastWritten = nullptr;
    bool lastShared = false;
    const char8* lastExpected = nullptr;
    bool lastFlag = false;
};

std::vector<int32> codesOf(const FObjectArchive& archive) {
    TArray<int32> list(archive.getErrorCodes());
    std::vector<int32> codes;
    for (int32 i = 0; i < list.count(); ++i)
        codes.push_back(list.at(i));
    return codes;
}

// The base never touches the stream; any non-null pointer stands for "has a stream".
FStream* someStream() {
    static int placeholder;
    return reinterpret_cast<FStream*>(&placeholder);
}

TEST(CoreArchiveBase, StartsGoodWithVersionZero) {
    RecordingHandler handler;
    TestArchive archive(someStream(), true, &handler);
    EXPECT_EQ(archive.getStream(), someStream());
    EXPECT_TRUE(archive.isWriting());
    EXPECT_EQ(archive.getErrorHandler(), &handler);
    EXPECT_EQ(archive.getVersion(), 0);
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    EXPECT_EQ(archive.getErrorCodes().count(), 0);
    EXPECT_EQ(archive.getErrorCodes().size(), 0); // nothing allocated before the first report
    EXPECT_TRUE(handler.calls.empty());
}

TEST(CoreArchiveBase, DefaultsOfTheOptionalOperations) {
    TestArchive archive(nullptr, false, nullptr);
    EXPECT_FALSE(archive.isWriting());
    EXPECT_EQ(archive.getClassVersion("CmObject"), 0);
    IPtr<CmObject> object(new CmObject, false);
    EXPECT_FALSE(archive.holdObject(object));
    EXPECT_EQ(archive.getStreamer(), nullptr);
}

TEST(CoreArchiveBase, OneArgumentFormsPassTheFlagTrue) {
    TestArchive archive(someStream(), true, nullptr);
    IPtr<CmObject> object(new CmObject, false);
    EXPECT_TRUE(archive.writeObject(object.get()));
    EXPECT_EQ(archive.lastWritten, object.get());
    EXPECT_TRUE(archive.lastShared);
    EXPECT_EQ(archive.readObject("CmObject"), nullptr);
    EXPECT_STREQ(archive.lastExpected, "CmObject");
    EXPECT_TRUE(archive.lastFlag);
}

TEST(CoreArchiveBase, FailedStreamIsReportedOnceAndStaysFailed) {
    RecordingHandler handler;
    TestArchive archive(someStream(), false, &handler);
    archive.streamValid = false;
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    EXPECT_EQ(archive.validityAsked, 1); // later calls return before asking the stream
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], std::make_pair(-100, std::string("<null>")));
    EXPECT_EQ(codesOf(archive), std::vector<int32>{-100});

    archive.streamValid = true; // a stream that recovers does not heal the archive
    archive.resetArchiveError();
    EXPECT_EQ(archive.getArchiveStatus(), -100);
}

TEST(CoreArchiveBase, StreamFailureOverridesAnEarlierCodeAndResetKeepsIt) {
    RecordingHandler handler;
    TestArchive archive(someStream(), false, &handler);
    archive.setArchiveError(-99, "Widget");
    EXPECT_EQ(archive.getArchiveStatus(), -99);

    archive.streamValid = false;
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    archive.resetArchiveError();
    EXPECT_EQ(archive.getArchiveStatus(), -100);

    // Later reports reach the handler and the list, but the status stays -100.
    archive.setArchiveError(-98, "Gadget");
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    EXPECT_EQ(codesOf(archive), (std::vector<int32>{-99, -100, -98}));
    const std::vector<std::pair<int32, std::string>> expected{{-99, "Widget"}, {-100, "<null>"}, {-98, "Gadget"}};
    EXPECT_EQ(handler.calls, expected);
}

TEST(CoreArchiveBase, ResetClearsAnythingButAStreamFailure) {
    TestArchive archive(someStream(), false, nullptr); // no handler: reports still count
    archive.setArchiveError(-97);
    EXPECT_EQ(archive.getArchiveStatus(), -97);
    archive.resetArchiveError();
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    EXPECT_EQ(codesOf(archive), std::vector<int32>{-97}); // the list keeps the history
    archive.setArchiveError(-100);
    archive.resetArchiveError();
    EXPECT_EQ(archive.getArchiveStatus(), -100);
}

TEST(CoreArchiveBase, ArchiveWithoutStreamAnswersItsStatus) {
    RecordingHandler handler;
    TestArchive archive(nullptr, false, &handler);
    archive.streamValid = false; // never asked: there is no stream
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    archive.setArchiveError(-99);
    EXPECT_EQ(archive.getArchiveStatus(), -99);
    EXPECT_EQ(archive.validityAsked, 0);
    EXPECT_EQ(handler.calls.size(), 1u);
}

TEST(CoreArchiveBase, SameCodeIsListedOnceButToldEveryTime) {
    RecordingHandler handler;
    TestArchive archive(someStream(), false, &handler);
    archive.setArchiveError(-99, "A");
    archive.setArchiveError(-98, "B");
    archive.setArchiveError(-99, "C");
    EXPECT_EQ(archive.getArchiveStatus(), -99); // the last reported code
    EXPECT_EQ(codesOf(archive), (std::vector<int32>{-99, -98}));
    EXPECT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[2], std::make_pair(-99, std::string("C")));
}

TEST(CoreArchiveBase, CodeListGrowsBeyondItsFirstTenPlaces) {
    TestArchive archive(someStream(), false, nullptr);
    for (int32 code = -1; code >= -25; --code)
        archive.setArchiveError(code);
    EXPECT_EQ(archive.getErrorCodes().count(), 25);
    EXPECT_EQ(archive.getErrorCodes().size(), 30); // grows by 10 places
    EXPECT_EQ(codesOf(archive).back(), -25);
}

} // namespace
} // namespace Korvane
