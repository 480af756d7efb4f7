// The hosted plug-in's saved state: exact bytes of both forms, the room the
// host made for it, and what a restore makes of good and bad stored data.
#include "CPluginWrapper.h"
#include "DAE.h"
#include "ErrorSink.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace {

using wrappertest::ConfigureTwoPrograms;
using wrappertest::MockVst;
using wrappertest::TempBundle;
using Bytes = std::vector<unsigned char>;

// Builds stored data word by word, big-endian.
struct StateWriter
{
    // Emits the high byte first, whatever the machine's own byte order: 0x2001 becomes 00 00 20
    // 01. Returning the writer lets a whole state be built in one expression.
    StateWriter& Word(uint32_t word)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(word >> shift));
        return *this;
    }
    // Stores the float's bit pattern, not a converted number, so a restored value can be compared
    // for exact equality. 0.5f has the bits 0x3F000000 and is written as 3F 00 00 00. The copy
    // through memcpy avoids reading a float through an integer pointer, which the language leaves
    // undefined.
    StateWriter& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Word(bits);
    }
    // The field is 64 bytes whatever the name's length: a shorter name is padded with zeros, a
    // longer one is cut. A name of exactly 64 characters therefore has no terminating zero in the
    // data.
    StateWriter& Name(const std::string& name)
    {
        Bytes field(64, 0);
        std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 64));
        bytes.insert(bytes.end(), field.begin(), field.end());
        return *this;
    }
    // The number of values is not written, so it has to match the parameter count in the header,
    // or the reader finds the next record in the wrong place. With three values a record takes 64
    // + 3 * 4 = 76 bytes.
    StateWriter& Record(const std::string& name, std::initializer_list<float> values)
    {
        Name(name);
        for (float value : values)
            Float(value);
        return *this;
    }
    Bytes bytes;
};


// The parameter form in full: parameter count, program count, one record per program, then the tag
// and the current program. That is 8 + 2 * 76 + 8 = 168 bytes. The names, values and current
// program equal what ConfigureTwoPrograms gives the mock, so a save right after loading has to
// produce these bytes.
Bytes TwoProgramState()
{
    return StateWriter()
        .Word(3)
        .Word(2)
        .Record("Init", {0.0f, 0.5f, 1.0f})
        .Record("Lead", {0.25f, 0.75f, 0.125f})
        .Word(0x2001)
        .Word(1)
        .bytes;
}

class StateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(0);
        SetPlugInBundleFolder(bundle.Folder().string());
        bundle.PlaceHosted(QEB_MOCK_VST);
    }
    // Runs before the fixture's members are destroyed, so the folder setting is replaced while the
    // bundle it points to still exists.
    void TearDown() override { SetPlugInBundleFolder(""); }

    // Every successful call adds an effect to the mock, in load order: the first wrapper's plug-in
    // is effects[0], the second's effects[1]. The mock must be configured beforehand. Success is
    // not checked here, because one test loads without a plug-in on purpose.
    std::unique_ptr<CPluginWrapper> Load()
    {
        auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
        return wrapper;
    }

    // Saves into a buffer of exactly room bytes; the answer's size is what
    // SaveState reported written.
    static Bytes Save(CPluginWrapper& wrapper, long room)
    {
        // The 0xAA fill shows up in a comparison if SaveState counts a byte as written that it
        // never set. Zeros would not do, as zero bytes are a valid part of a state.
        Bytes buffer(static_cast<size_t>(room), 0xAA);
        const long written = wrapper.SaveState(buffer.data(), room);
        EXPECT_LE(written, room);
        buffer.resize(static_cast<size_t>(std::max(written, 0L)));
        return buffer;
    }

    // Asks for the size and then saves into exactly that room, so a size reported too small shows
    // as an empty state and one too large does not change the result.
    static Bytes SaveAtItsSize(CPluginWrapper& wrapper)
    {
        long size = 0;
        wrapper.GetStateSize(&size);
        return Save(wrapper, size);
    }

    // Restores from a heap block of exactly the data's size, so that a read
    // past it is caught by the address sanitizer.
    static void Restore(CPluginWrapper& wrapper, const Bytes& data)
    {
        // Empty data still gets a block of one byte, so the pointer is valid while the length
        // handed on is 0.
        auto block = std::make_unique<unsigned char[]>(std::max<size_t>(data.size(), 1));
        std::memcpy(block.get(), data.data(), data.size());
        wrapper.RestoreState(block.get(), static_cast<long>(data.size()));
    }

    // Counts over the mock's call log, which also holds what loading sent. Tests that mean only a
    // save or a restore clear the log just before it.
    size_t CountOpcode(int32_t opcode) const
    {
        const auto opcodes = mock->DispatchOpcodes();
        return static_cast<size_t>(std::count(opcodes.begin(), opcodes.end(), opcode));
    }

    MockVst mock;
    TempBundle bundle {"Qeb Clampwell2"};
};

// The mock starts on program 1, the last one. Reading the records means switching programs, so
// both the plug-in and the wrapper must still report 1 after the save.
TEST_F(StateTest, ParameterFormHoldsEveryProgramAndTheCurrentOne)
{
    ConfigureTwoPrograms(*mock);
    auto wrapper = Load();
    long size = 0;
    wrapper->GetStateSize(&size);
    EXPECT_EQ(size, 168);
    const Bytes saved = Save(*wrapper, size);
    EXPECT_EQ(saved, TwoProgramState());
    EXPECT_EQ(mock->effects[0]->program, 1);
    EXPECT_EQ(wrapper->GetCurrentProgram(), 1);
}

TEST_F(StateTest, ParameterFormRoundTripsIntoAFreshPlugin)
{
    ConfigureTwoPrograms(*mock);
    auto first = Load();
    const Bytes saved = SaveAtItsSize(*first);

    mock->programNames.clear();
    // None of the stored values is 0.9, the names are gone and the start program is 0. Whatever
    // the second plug-in shows of the saved state can thus only have come from the restore.
    mock->programValues = {{0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}};
    mock->startProgram = 0;
    auto second = Load();
    Restore(*second, saved);
    const MockEffect& fresh = *mock->effects[1];
    EXPECT_EQ(fresh.programNames, (std::vector<std::string> {"Init", "Lead"}));
    EXPECT_EQ(fresh.programValues, (std::vector<std::vector<float>> {{0.0f, 0.5f, 1.0f}, {0.25f, 0.75f, 0.125f}}));
    EXPECT_EQ(fresh.program, 1);
    EXPECT_EQ(second->GetCurrentProgram(), 1);
    EXPECT_EQ(SaveAtItsSize(*second), saved);
}

// The chunk comes first, without a length, and the word 0x3000 follows twice: 5 + 4 + 4 = 13
// bytes. The log is cleared after the size was asked for, so the one effGetChunk counted belongs
// to the save alone.
TEST_F(StateTest, ChunkFormIsTheChunkAndTwoTags)
{
    mock->flags |= effFlagsProgramChunks;
    mock->chunk = {'A', 'B', 'C', 'D', 'E'};
    auto wrapper = Load();
    long size = 0;
    wrapper->GetStateSize(&size);
    EXPECT_EQ(size, 13);
    mock->calls.clear();
    const Bytes saved = Save(*wrapper, size);
    EXPECT_EQ(saved, (Bytes {'A', 'B', 'C', 'D', 'E', 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x00}));
    EXPECT_EQ(CountOpcode(effGetChunk), 1u);
}

// The chunk's length is what remains before the two closing words: 12 bytes of data less 8 leave 4
// for the plug-in.
TEST_F(StateTest, ChunkFormRestoresThePluginsChunk)
{
    mock->flags |= effFlagsProgramChunks;
    auto wrapper = Load();
    Restore(*wrapper, {'x', 'y', 'z', 'w', 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x00});
    EXPECT_EQ(mock->effects[0]->chunk, (Bytes {'x', 'y', 'z', 'w'}));
}

// What the plug-in answers when asked for its chunk. The last row pairs a good length of 5 with a
// null address, so checking the length alone is not enough.
struct ChunkAnswerCase
{
    const char* name;
    intptr_t answer;
    bool nullAddress;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure,
// instead of the struct's raw bytes.
void PrintTo(const ChunkAnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChunkAnswerTest : public StateTest, public ::testing::WithParamInterface<ChunkAnswerCase>
{
};

// With no usable chunk only the two 0x3000 words are left, 8 bytes, even though the room is 64.
// This differs from the empty state, which is eight zero bytes: the tags still mark the chunk
// form.
TEST_P(ChunkAnswerTest, CountsAsNoChunk)
{
    mock->flags |= effFlagsProgramChunks;
    mock->chunk = {'A', 'B', 'C', 'D', 'E'};
    mock->chunkAnswerSet = true;
    mock->chunkAnswer = GetParam().answer;
    mock->chunkNullAddress = GetParam().nullAddress;
    auto wrapper = Load();
    long size = 0;
    wrapper->GetStateSize(&size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Save(*wrapper, 64), (Bytes {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x00}));
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Answers, ChunkAnswerTest,
                         ::testing::Values(ChunkAnswerCase {"Zero", 0, false}, ChunkAnswerCase {"Negative", -5, false},
                                           ChunkAnswerCase {"NullAddress", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A state that no longer fits the room given. The chunk case needs 100 + 8 = 108 bytes and gets
// 107, the parameter form needs 168 and gets 167, and the last row gives just the 8 bytes of the
// empty state.
struct OutgrownCase
{
    const char* name;
    bool chunk;
    long room;
};

void PrintTo(const OutgrownCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutgrownTest : public StateTest, public ::testing::WithParamInterface<OutgrownCase>
{
};

// A state that does not fit is replaced as a whole, not cut: eight zero bytes are written and
// reported, although the room could hold far more. The size is judged before any program is
// switched, so a failed save leaves the plug-in undisturbed.
TEST_P(OutgrownTest, IsSavedEmptyWithALineOnStandardError)
{
    if (GetParam().chunk) {
        mock->flags |= effFlagsProgramChunks;
        mock->chunk = Bytes(100, 'c');
    } else
        ConfigureTwoPrograms(*mock);
    auto wrapper = Load();
    mock->calls.clear();
    // Started after loading, so the captured text comes from the save.
    qeb::os::StandardErrorCapture capture;
    const Bytes saved = Save(*wrapper, GetParam().room);
    EXPECT_EQ(saved, Bytes(8, 0));
    EXPECT_NE(capture.Text().find("saved empty"), std::string::npos) << capture.Text();
    EXPECT_EQ(capture.Text().back(), '\n');
    // Nothing of the walk happened.
    EXPECT_EQ(CountOpcode(effSetProgram), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, OutgrownTest,
                         ::testing::Values(OutgrownCase {"ChunkByOneByte", true, 107},
                                           OutgrownCase {"ParametersByOneByte", false, 167},
                                           OutgrownCase {"ParametersInTheEmptyRoom", false, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The empty state needs 8 bytes and the room is 7. SaveState is called directly because Save cuts
// its buffer to the reported length, which would hide a stray write.
TEST_F(StateTest, NoRoomForEvenTheEmptyStateWritesNothing)
{
    ConfigureTwoPrograms(*mock);
    auto wrapper = Load();
    qeb::os::StandardErrorCapture capture;
    Bytes buffer(7, 0xAA);
    EXPECT_EQ(wrapper->SaveState(buffer.data(), 7), 0);
    EXPECT_EQ(buffer, Bytes(7, 0xAA));
}

TEST_F(StateTest, WithoutAPluginTheStateIsEightZeroBytesAndRestoreIgnoresIt)
{
    // Must come before Load, which then leaves the wrapper without a plug-in. Every call below has
    // to cope with that; the restore at the end passes if it simply returns.
    bundle.RemoveResources();
    qeb::os::StandardErrorCapture capture;
    auto wrapper = Load();
    long size = 0;
    wrapper->GetStateSize(&size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Save(*wrapper, 8), Bytes(8, 0));
    Restore(*wrapper, Bytes(8, 0));
}

// Starting on program 0 while the stored state names program 1 tells the two rules apart: a save
// returns to where the plug-in was, a restore ends where the data says.
TEST_F(StateTest, ThePluginIsBackOnItsProgramAfterASaveAndOnTheStoredOneAfterARestore)
{
    ConfigureTwoPrograms(*mock);
    mock->startProgram = 0;
    auto wrapper = Load();
    SaveAtItsSize(*wrapper);
    EXPECT_EQ(mock->effects[0]->program, 0);
    Restore(*wrapper, TwoProgramState());
    EXPECT_EQ(mock->effects[0]->program, 1);
}

// With zero programs the values still need a place, so the form counts one program with an empty
// name and stores 0 as the current one. The size is 8 + 64 + 2 * 4 + 8 = 88 bytes.
TEST_F(StateTest, APluginWithoutProgramsKeepsOneRecordOfItsValues)
{
    mock->numParams = 2;
    mock->numPrograms = 0;
    mock->params = {0.125f, 0.5f};
    auto first = Load();
    long size = 0;
    first->GetStateSize(&size);
    EXPECT_EQ(size, 8 + 64 + 8 + 8);
    const Bytes saved = Save(*first, size);
    EXPECT_EQ(saved, StateWriter().Word(2).Word(1).Record("", {0.125f, 0.5f}).Word(0x2001).Word(0).bytes);

    // Different values for the second plug-in, so the restore has to send both. No program or name
    // opcode may follow, as there is no program to select or name.
    mock->params = {0.75f, 0.75f};
    auto second = Load();
    mock->calls.clear();
    Restore(*second, saved);
    EXPECT_EQ(mock->effects[1]->params, (std::vector<float> {0.125f, 0.5f}));
    EXPECT_EQ(CountOpcode(effSetProgram), 0u);
    EXPECT_EQ(CountOpcode(effSetProgramName), 0u);
}

// A plug-in's parameters are read for its current program, so each program has to be selected
// before its values are taken. For two programs that gives: ask for the current one, select and
// name the first, select and name the second, go back. The way back is sent even here, where the
// last program walked is the current one. Values are read outside the dispatcher and leave no
// opcode.
TEST_F(StateTest, TheSaveWalkTakesFromEveryProgramWhatItsValuesAre)
{
    ConfigureTwoPrograms(*mock);
    auto wrapper = Load();
    mock->calls.clear();
    SaveAtItsSize(*wrapper);
    const auto opcodes = mock->DispatchOpcodes();
    EXPECT_EQ(opcodes, (std::vector<int32_t> {effGetProgram, effSetProgram, effGetProgramName, effSetProgram,
                                              effGetProgramName, effSetProgram}));
}

// ---- restore table ----------------------------------------------------------------

struct RestoreCase
{
    const char* name;
    // A function, so the bytes are built when the test runs and a row can alter them step by step.
    std::function<Bytes()> data;
    std::function<void(CPluginWrapper&)> prepare; // before the restore
    std::vector<std::string> names;              // afterwards
    std::vector<std::vector<float>> values;
    int32_t program;
    // Tells a value left alone from one sent again unchanged, which the values themselves cannot
    // show.
    size_t setParameterCalls;
};

void PrintTo(const RestoreCase& c, std::ostream* out)
{
    *out << c.name;
}

// The plug-in starts as ConfigureTwoPrograms with program 0 current.
const std::vector<std::string> kNamesBefore {"Init", "Lead"};
// The restore table copies these while static objects are initialised, in order of definition, so
// they must stay above it.
const std::vector<std::vector<float>> kValuesBefore {{0.0f, 0.5f, 1.0f}, {0.25f, 0.75f, 0.125f}};

// The header words are written as given and never checked against the records, so a row can claim
// counts its data does not hold. With one record of three values the data is 8 + 76 + 8 = 92
// bytes, whatever the header says.
Bytes Stored(uint32_t params, uint32_t programs, const std::vector<std::pair<std::string, std::vector<float>>>& records,
             uint32_t tag, uint32_t program)
{
    StateWriter writer;
    writer.Word(params).Word(programs);
    for (const auto& [name, values] : records) {
        writer.Name(name);
        for (float value : values)
            writer.Float(value);
    }
    return writer.Word(tag).Word(program).bytes;
}

// Keeps the end of the data, since the tag and the program sit there: the last 11 bytes of a valid
// state are 3 bytes of a value and both closing words intact. The count must not exceed the data's
// size.
Bytes Tail(const Bytes& data, size_t count)
{
    return Bytes(data.end() - static_cast<std::ptrdiff_t>(count), data.end());
}

// Rows without preparation need a real callable: the test calls it unconditionally, and an empty
// std::function would throw.
const auto kNothing = [](CPluginWrapper&) {};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const RestoreCase kRestoreCases[] = {
    {"ElevenBytes", [] { return Tail(TwoProgramState(), 11); }, kNothing,
     kNamesBefore, kValuesBefore, 0, 0},
    {"FifteenBytesOfParameterForm", [] { return Tail(TwoProgramState(), 15); },
     kNothing, kNamesBefore, kValuesBefore, 0, 0},
    {"UnknownTag", [] { return Stored(3, 1, {{"X", {0.5f, 0.5f, 0.5f}}}, 0x1000, 1); }, kNothing, kNamesBefore,
     kValuesBefore, 0, 0},
    {"Tag2001",
     [] { return Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2001, 1); }, kNothing,
     {"A", "B"}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 1, 6},
    {"Tag2000ReadAs2001",
     [] { return Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2000, 1); }, kNothing,
     {"A", "B"}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 1, 6},
    {"ChunkTagIntoAPluginWithoutChunks", [] { return Stored(3, 1, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x3000, 0x3000); },
     kNothing, kNamesBefore, kValuesBefore, 0, 0},
    {"NegativeParameterCount", [] { return Stored(0xFFFFFFFF, 1, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 1); },
     kNothing, kNamesBefore, kValuesBefore, 0, 0},
    {"NegativeProgramCount", [] { return Stored(3, 0x80000000, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 1); },
     kNothing, kNamesBefore, kValuesBefore, 0, 0},
    {"HugeParameterCount", [] { return Stored(0x7FFFFFFF, 2, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 1); }, kNothing,
     kNamesBefore, kValuesBefore, 1, 0},
    {"HugeProgramCountAppliesTheWholeRecordsThere",
     [] { return Stored(3, 0x7FFFFFFF, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 1); }, kNothing, {"A", "Lead"},
     {{0.1f, 0.2f, 0.3f}, kValuesBefore[1]}, 1, 3},
    {"CutRecordIsNotApplied",
     [] {
         // The bytes removed are the last 6 of the second record's 76: all of the value 0.6 and
         // half of 0.5. The tag and program behind it stay intact, so the state is accepted, the
         // first record applied and the second dropped entirely, name included, though program 1
         // is still selected.
         Bytes data = Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2001, 1);
         data.erase(data.begin() + 8 + 76 + 70, data.begin() + 8 + 76 + 76); // the second record loses 6 bytes
         return data;
     },
     kNothing, {"A", "Lead"}, {{0.1f, 0.2f, 0.3f}, kValuesBefore[1]}, 1, 3},
    {"MoreStoredParametersThanThePluginHas",
     [] {
         // The two 0.9 values per record have no parameter to go to and must not be sent: 2
         // records with 3 usable values make the 6 calls.
         return Stored(5, 2, {{"A", {0.1f, 0.2f, 0.3f, 0.9f, 0.9f}}, {"B", {0.4f, 0.5f, 0.6f, 0.9f, 0.9f}}}, 0x2001, 1);
     },
     kNothing, {"A", "B"}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 1, 6},
    {"MoreStoredProgramsThanThePluginHas",
     [] {
         // The third record has no program to go into, so 6 of the 9 stored values are sent and no
         // program is added.
         return Stored(3, 3, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}, {"C", {0.7f, 0.8f, 0.9f}}},
                       0x2001, 1);
     },
     kNothing, {"A", "B"}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 1, 6},
    {"FewerStoredThanThePluginHas", [] { return Stored(2, 1, {{"A", {0.1f, 0.2f}}}, 0x2001, 0); }, kNothing,
     {"A", "Lead"}, {{0.1f, 0.2f, 1.0f}, kValuesBefore[1]}, 0, 2},
    {"EqualValuesAreNotResent",
     [] { return Stored(3, 2, {{"Init", {0.0f, 0.5f, 0.3f}}, {"Lead", {0.25f, 0.75f, 0.125f}}}, 0x2001, 0); },
     kNothing, kNamesBefore, {{0.0f, 0.5f, 0.3f}, kValuesBefore[1]}, 0, 1},
    {"FlaggedParameterIsLeftAlone",
     [] { return Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2001, 1); },
     [](CPluginWrapper& wrapper) { wrapper.FlagParameter(1); }, {"A", "B"}, {{0.1f, 0.5f, 0.3f}, {0.4f, 0.75f, 0.6f}},
     1, 4},
    {"NaNIsSkippedAndOthersAreClamped",
     [] { return Stored(3, 1, {{"A", {kNaN, 1.5f, -2.0f}}}, 0x2001, 0); }, kNothing, {"A", "Lead"},
     {{0.0f, 1.0f, 0.0f}, kValuesBefore[1]}, 0, 2},
    {"StoredProgramOutOfRangeLeavesThePluginOnItsOwn",
     [] { return Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2001, 7); }, kNothing,
     {"A", "B"}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 0, 6},
    {"NegativeStoredProgram",
     [] { return Stored(3, 1, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 0xFFFFFFFF); }, kNothing,
     {"A", "Lead"}, {{0.1f, 0.2f, 0.3f}, kValuesBefore[1]}, 0, 3},
    {"NamesAreCutToThePublishedLength",
     [] { return Stored(3, 1, {{std::string(64, 'n'), {0.0f, 0.5f, 1.0f}}}, 0x2001, 0); }, kNothing,
     {std::string(24, 'n'), "Lead"}, kValuesBefore, 0, 0},
};

class RestoreTableTest : public StateTest, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(RestoreTableTest, AppliesOnlyWhatTheDataHolds)
{
    const RestoreCase& c = GetParam();
    ConfigureTwoPrograms(*mock);
    // A start on 0 makes an applied program 1 visible, and shows that a refused state did not
    // select it.
    mock->startProgram = 0;
    auto wrapper = Load();
    c.prepare(*wrapper);
    // Cleared after loading and the row's preparation, so the calls counted below are the
    // restore's own.
    mock->calls.clear();
    Restore(*wrapper, c.data());
    const MockEffect& effect = *mock->effects[0];
    EXPECT_EQ(effect.programNames, c.names);
    EXPECT_EQ(effect.programValues, c.values);
    EXPECT_EQ(effect.program, c.program);
    const size_t sets =
        std::count_if(mock->calls.begin(), mock->calls.end(), [](const MockCall& call) { return call.kind == MockCall::SetParameter; });
    EXPECT_EQ(sets, c.setParameterCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreTableTest, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the host's controls after a restore ---------------------------------------

// Notes what the plug-in holds when the process is told to reload its
// controls, and whether a render would reach the plug-in then.
class ReloadWitness : public wrappertest::RecordingCallback
{
public:
    // Runs inside the reload request, so it sees the plug-in as the host would at that moment. The
    // base class goes first and keeps its own record. Process answers whether it ran the plug-in
    // and declines during a program walk, so a true result shows the walk was already over.
    void UpdateDisplay() override
    {
        RecordingCallback::UpdateDisplay();
        program = mock->effects[0]->program;
        values = mock->effects[0]->params;
        float channel[4][8] = {};
        float* buffers[4] = {channel[0], channel[1], channel[2], channel[3]};
        renderRuns = wrapper->Process(buffers, 8);
    }

    // Neither pointer is owned, and both must be set before the witness becomes the callback.
    MockVstState* mock = nullptr;
    CPluginWrapper* wrapper = nullptr;
    // No program has this number, so it stands until a reload was witnessed.
    int32_t program = -1;
    std::vector<float> values;
    bool renderRuns = false;
};

struct ReloadCase
{
    const char* name;
    bool programChunks;
    std::function<Bytes()> data;
    int updates; // reloads the process is asked for
};

void PrintTo(const ReloadCase& c, std::ostream* out)
{
    *out << c.name;
}

// The first three rows are accepted, the rest refused. In the chunk row 0.25f, bits 0x3E800000,
// appears as 0, 0, 0x80, 0x3E: the chunk is the plug-in's own data and keeps its byte order, while
// the tags behind it are big-endian.
const ReloadCase kReloadCases[] = {
    {"ParameterForm", false, TwoProgramState, 1},
    {"ParameterFormWithTheOlderTag", false,
     [] { return Stored(3, 2, {{"Init", {0.0f, 0.5f, 1.0f}}, {"Lead", {0.25f, 0.75f, 0.125f}}}, 0x2000, 1); }, 1},
    // The mock's chunk: {0.25, 0.75, 0.125} as its own (little-endian) floats.
    {"ChunkForm", true,
     [] { return Bytes {0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x3F, 0, 0, 0, 0x3E, 0, 0, 0x30, 0, 0, 0, 0x30, 0}; }, 1},
    {"ElevenBytes", false, [] { return Tail(TwoProgramState(), 11); }, 0},
    {"UnknownTag", false, [] { return Stored(3, 1, {{"X", {0.5f, 0.5f, 0.5f}}}, 0x1000, 1); }, 0},
    {"ChunkTagIntoAPluginWithoutChunks", false,
     [] { return Stored(3, 1, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x3000, 0x3000); }, 0},
    {"NegativeParameterCount", false,
     [] { return Stored(0xFFFFFFFF, 1, {{"A", {0.1f, 0.2f, 0.3f}}}, 0x2001, 1); }, 0},
};

class ReloadTest : public StateTest, public ::testing::WithParamInterface<ReloadCase>
{
};

// Once the restore is over, with the plug-in on the stored program and its
// values, and never for a state that was refused.
TEST_P(ReloadTest, TheControlsReloadOnceAfterARestoreThatApplied)
{
    const ReloadCase& c = GetParam();
    ConfigureTwoPrograms(*mock);
    mock->startProgram = 0;
    if (c.programChunks) {
        // Set before Load, so that the plug-in offers chunks from the start.
        mock->flags |= effFlagsProgramChunks;
        mock->chunkHoldsParams = true;
    }
    auto wrapper = Load();
    wrapper->Resume();
    ReloadWitness witness;
    witness.mock = &*mock;
    witness.wrapper = wrapper.get();
    // Attached after loading and resuming, so only reloads caused by the restore are counted.
    wrapper->SetCallback(&witness);
    Restore(*wrapper, c.data());
    EXPECT_EQ(witness.updates, c.updates);
    // A refused state triggers no reload, so the witness has noted nothing to compare.
    if (c.updates == 0)
        return;
    const std::vector<float> lead {0.25f, 0.75f, 0.125f};
    EXPECT_EQ(witness.values, lead);
    // The chunk here carries values but no program number, so the plug-in stays on 0; the
    // parameter form moves it to 1.
    EXPECT_EQ(witness.program, c.programChunks ? 0 : 1);
    EXPECT_TRUE(witness.renderRuns);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReloadTest, ::testing::ValuesIn(kReloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The step between records follows the stored parameter count, not the plug-in's. The first record
// starts at 8 and the second at 8 + 84 = 92; a step of the plug-in's own 76 bytes would land at
// 84, on the first record's fourth value, and read a name from there.
TEST_F(StateTest, ARecordAfterWiderStoredRecordsIsReadWhereItStarts)
{
    ConfigureTwoPrograms(*mock);
    auto wrapper = Load();
    Restore(*wrapper,
            Stored(5, 2, {{"A", {0.1f, 0.2f, 0.3f, 0.9f, 0.9f}}, {"B", {0.4f, 0.5f, 0.6f, 0.9f, 0.9f}}}, 0x2001, 1));
    // The second name sits 64 + 20 bytes after the first record's start.
    EXPECT_EQ(mock->effects[0]->programNames[1], "B");
}

// ---- the render while the programs are walked --------------------------------

// Calls Process from inside the walk, where a render thread could come in.
class ProcessInsideTheWalk : public CPluginWrapper
{
public:
    using CPluginWrapper::CPluginWrapper;

    // A save asks for program names and a restore sets them, so this reaches the middle of both
    // walks. The call comes from the walking thread itself: if Process waited for the walk to
    // finish, the test would hang.
    long Dispatch(long opcode, long index, long value, void* ptr, float opt) override
    {
        if (opcode == effGetProgramName || opcode == effSetProgramName)
            Process(buffers, 8);
        return CPluginWrapper::Dispatch(opcode, index, value, ptr, opt);
    }

    float channel[4][8];
    float* buffers[4] = {channel[0], channel[1], channel[2], channel[3]};
};

TEST_F(StateTest, ProcessDuringTheWalkReturnsAtOnceAndLeavesTheBuffersAlone)
{
    ConfigureTwoPrograms(*mock);
    ProcessInsideTheWalk wrapper(nullptr);
    wrapper.LoadPlugin(BuildProduct().hostedFileName);
    wrapper.Resume();
    // A known value in every sample shows any write by a refused Process, and gives the final call
    // an input whose result can be checked.
    for (auto& c : wrapper.channel)
        std::fill(std::begin(c), std::end(c), 1.0f);
    mock->calls.clear();
    SaveAtItsSize(wrapper);
    Restore(wrapper, TwoProgramState());
    EXPECT_EQ(std::count_if(mock->calls.begin(), mock->calls.end(),
                            [](const MockCall& call) { return call.kind == MockCall::Process; }),
              0);
    EXPECT_EQ(wrapper.channel[0][0], 1.0f);
    // Outside a walk the plug-in processes.
    EXPECT_TRUE(wrapper.Process(wrapper.buffers, 8));
    // The mock's processing turns the 1.0 into 0.5, so the refusals above came from the walk and
    // not from a wrapper unable to render.
    EXPECT_EQ(wrapper.channel[0][0], 0.5f);
}

} // namespace

// Saves and restores on the main thread while a render thread keeps calling
// Process: the plug-in must never be inside its processing while programs are
// switched for the walk.
TEST(StateThreads, WalksNeverOverlapTheRender)
{
    wrappertest::SetProductRow(0);
    MockVst mock;
    TempBundle bundle {"Qeb Clampwell2"};
    SetPlugInBundleFolder(bundle.Folder().string());
    bundle.PlaceHosted(QEB_MOCK_VST);
    ConfigureTwoPrograms(*mock);
    // Calls arrive from two threads here, so the mock must not log them.
    mock->quiet = true;
    auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
    wrapper->LoadPlugin(BuildProduct().hostedFileName);
    // Has to stop the test: without a plug-in no render would ever count, and the wait for the
    // first one would not end.
    ASSERT_TRUE(wrapper->IsLoaded());
    wrapper->SetBlockSize(64);
    wrapper->Resume();

    std::atomic<bool> stop {false};
    std::atomic<long> renders {0};
    std::thread render([&] {
        std::vector<float> channels(4 * 64, 0.5f);
        float* buffers[4] = {&channels[0], &channels[64], &channels[128], &channels[192]};
        // A Process call refused during a walk is simply tried again and not counted, so renders
        // holds only blocks the plug-in really processed.
        while (!stop.load())
            if (wrapper->Process(buffers, 64))
                renders.fetch_add(1);
    });
    // Without this wait all rounds could be over before the render thread had started, and nothing
    // would overlap.
    while (renders.load() == 0)
        std::this_thread::yield();

    // The two states differ in names, values and current program, so every round changes all of
    // them, and a save equal to the round's state proves that this restore took effect. Both are
    // 168 bytes long.
    const Bytes states[2] = {
        TwoProgramState(),
        Stored(3, 2, {{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.4f, 0.5f, 0.6f}}}, 0x2001, 0),
    };
    for (int round = 0; round < 300; ++round) {
        Bytes restored = states[round % 2];
        wrapper->RestoreState(restored.data(), static_cast<long>(restored.size()));
        Bytes saved(168);
        ASSERT_EQ(wrapper->SaveState(saved.data(), 168), 168);
        ASSERT_EQ(saved, states[round % 2]);
    }
    // The thread uses the wrapper and the counters by reference, so it is stopped and joined
    // before the final counts are read and before any of them is destroyed.
    stop.store(true);
    render.join();
    EXPECT_EQ(mock->callsWhileProcessing.load(), 0);
    EXPECT_GT(renders.load(), 0);
    SetPlugInBundleFolder("");
}
