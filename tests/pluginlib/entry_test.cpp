/*
 * Tests opening and closing the plug-in through its entry points, the calls that are passed on to
 * the host, and the group lock. A global mode tells the factory and the test group where to fail,
 * and a counter of live groups shows whether a failed open leaves one behind. Only one group can
 * be open at a time, held in gProcessGroup, so a test that opens one must close it before the
 * next. Host calls go to the object last set as host and fail with fixed codes when there is none.
 */
#include "DAE.h"
#include "EffectGroup.h"
#include "EffectType.h"
#include "HostInterface.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Selects one outcome of an open: success, no group at all, or an exception from one of two
// stages. It must be set before the open, because the factory and the group read it while they
// run.
enum class GroupMode
{
    Made,
    Null,
    DAEErrorInConstructor,
    DAEErrorInTypes,
    DAEErrorWithoutCode,
    OtherError,
    OutOfMemory,
};

GroupMode gMode = GroupMode::Made;
// Raised at the end of the constructor and lowered in the destructor. A group whose constructor
// throws is never counted and its destructor does not run, so the count is right in that case too.
int gLiveGroups = 0;

class TestGroup : public CEffectGroup
{
public:
    TestGroup()
    {
        if (gMode == GroupMode::DAEErrorInConstructor)
            throw CDAEError(-1234);
        SetGroupName("Test Group\nTest", 1);
        ++gLiveGroups;
    }
    ~TestGroup() override { --gLiveGroups; }

protected:
    // Runs when the group already exists and is counted, so a throw from here tests that the open
    // destroys the finished group again.
    void CreateEffectTypes() override
    {
        if (gMode == GroupMode::DAEErrorInTypes)
            throw CDAEError(-5555);
        if (gMode == GroupMode::DAEErrorWithoutCode)
            throw CDAEError(0);
        if (gMode == GroupMode::OtherError)
            throw std::runtime_error("no");
        if (gMode == GroupMode::OutOfMemory)
            throw std::bad_alloc();
        AddEffectType(new CEffectTypeRTAS(FourCC("TSTs"), FourCC("TSTP"), 1));
    }
};

} // namespace

// The factory the library calls to get the plug-in's group. It stands outside the unnamed
// namespace because it needs external linkage to be found.
CEffectGroup* CreateProcessGroup()
{
    if (gMode == GroupMode::Null)
        return nullptr;
    return new TestGroup;
}

namespace {

struct EntryCase
{
    GroupMode mode;
    int32_t code;
};

class EntryTest : public ::testing::TestWithParam<EntryCase>
{
protected:
    // Closes even after a failed open and resets the mode, so the next test starts with a group
    // that can be made.
    void TearDown() override
    {
        CloseMachOPlugIn();
        gMode = GroupMode::Made;
    }
};

TEST_P(EntryTest, AnswersTheLibrarysCode)
{
    gMode = GetParam().mode;
    // Starts non-null, so the null check below shows that a failed open clears the caller's
    // pointer.
    dpl::IProcessGroup* group = reinterpret_cast<dpl::IProcessGroup*>(1);
    EXPECT_EQ(NewMachOPlugIn("/somewhere/Test.dpm", nullptr, &group), GetParam().code);
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(gProcessGroup, nullptr);
    EXPECT_EQ(gLiveGroups, 0);
    // The path given to a failed open must not be kept either.
    EXPECT_EQ(GetPlugInBundleFolder(), "");
}

INSTANTIATE_TEST_SUITE_P(Failures, EntryTest,
                         ::testing::Values(EntryCase {GroupMode::Null, -7003},
                                           EntryCase {GroupMode::DAEErrorInConstructor, -1234},
                                           EntryCase {GroupMode::DAEErrorInTypes, -5555},
                                           // a library error must not read as success
                                           EntryCase {GroupMode::DAEErrorWithoutCode, -7401},
                                           EntryCase {GroupMode::OtherError, -7401},
                                           EntryCase {GroupMode::OutOfMemory, -7401}));

TEST(Entry, OpensKeepsTheBundleAndClosesTheGroup)
{
    dpl::IProcessGroup* group = nullptr;
    ASSERT_EQ(NewMachOPlugIn("/somewhere/Test.dpm", nullptr, &group), 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(GetPlugInBundleFolder(), "/somewhere/Test.dpm");
    EXPECT_EQ(gLiveGroups, 1);
    EXPECT_EQ(group->HostGetNumEffectTypes(), 1);
    char name[32];
    group->HostGetName(name, 31);
    EXPECT_STREQ(name, "Test Group");
    // "Test Group" has 10 characters and does not fit in 5, so the shorter second form of the name
    // is used.
    group->HostGetName(name, 5);
    EXPECT_STREQ(name, "Test");

    dpl::IProcessGroup* second = nullptr;
    // The first group stays open, so the second attempt is refused; the count of 0 after the
    // single close shows that it made no extra group.
    EXPECT_EQ(NewMachOPlugIn("/elsewhere/Test.dpm", nullptr, &second), kPlugInErrAlreadyOpen);
    EXPECT_EQ(second, nullptr);

    EXPECT_EQ(CloseMachOPlugIn(), 0);
    EXPECT_EQ(gLiveGroups, 0);
    EXPECT_EQ(gProcessGroup, nullptr);
}

// A host with constant answers. It knows a single selector and returns an error for others without
// touching the answer.
class FixedHost : public dpl::HostServices
{
public:
    int32_t Gestalt(OSType selector, int32_t* answer) override
    {
        if (selector != FourCC("vqta"))
            return kFicErrNoGestalt;
        *answer = 1;
        return 0;
    }
    int32_t GetMaximumRTASQuantum() override { return 512; }
    int32_t GetSampleRate() override { return 96000; }
    bool AutomateControl(dpl::IEffectProcess*, long, int32_t) override { return false; }
    void RunEvents() override { ++events; }
    int events = 0;
};

TEST(DAE, CallsFailWithTheirCodesWithoutAHostAndAskTheHostOtherwise)
{
    int32_t answer = 7;
    EXPECT_EQ(FicGestalt(FourCC("vqta"), &answer), -2812);
    EXPECT_EQ(FicGetMaximumRTASQuantum(), -2802);
    FixedHost host;
    SetPlugInHost(&host);
    EXPECT_EQ(FicGestalt(FourCC("vqta"), &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(FicGetMaximumRTASQuantum(), 512);
    // The host is a local object, so the library must let go of it before it is destroyed.
    SetPlugInHost(nullptr);
}

TEST(Group, YieldToHostReleasesTheLockWhileTheHostRunsItsEvents)
{
    FixedHost host;
    dpl::IProcessGroup* opened = nullptr;
    ASSERT_EQ(NewMachOPlugIn("/x.dpm", &host, &opened), 0);
    CGroupLock& lock = gProcessGroup->GetLock();
    // Taken twice, so releasing one level would not be enough for another thread to get in.
    lock.Lock();
    lock.Lock();
    bool takenElsewhere = false;
    auto* group = gProcessGroup;
    struct Probe : dpl::HostServices
    {
        CGroupLock* lock;
        bool* taken;
        int32_t Gestalt(OSType, int32_t*) override { return kFicErrNoGestalt; }
        int32_t GetMaximumRTASQuantum() override { return kFicErrNoQuantum; }
        int32_t GetSampleRate() override { return 0; }
        bool AutomateControl(dpl::IEffectProcess*, long, int32_t) override { return false; }
        // Takes the lock from another thread and joins it before returning. If YieldToHost still
        // held a level, the join would never end and the test would hang instead of failing.
        void RunEvents() override
        {
            std::thread([this] {
                lock->Lock();
                *taken = true;
                lock->Unlock();
            }).join();
        }
    } probe;
    probe.lock = &lock;
    probe.taken = &takenElsewhere;
    // Replaces the host used for opening, since the probe needs the lock of a group that already
    // exists.
    SetPlugInHost(&probe);
    group->YieldToHost();
    EXPECT_TRUE(takenElsewhere);
    // Held twice again: a second thread cannot take it now.
    std::thread([&] { EXPECT_EQ(lock.ReleaseAll(), 0); }).join();
    // Two releases match the two Lock calls above, as YieldToHost took back both levels it gave
    // up.
    lock.Unlock();
    lock.Unlock();
    CloseMachOPlugIn();
}

} // namespace
