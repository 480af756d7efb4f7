#include "CPresetSystemEffect.h"
#include "fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The preset system on its own, with the unique ID of the effect and a record
// of every value it applies.
class PresetProbe : public CPresetSystemEffect
{
public:
    explicit PresetProbe(audioMasterCallback host) : CPresetSystemEffect(host)
    {
        setUniqueID(vstFourCC('R', 'N', 'V', 'T'));
        for (int p = 0; p < kNumPresets; ++p) {
            presetstruct& record = presetBank[p];
            std::snprintf(record.name, sizeof record.name, "preset %d", p);
            for (int i = 0; i < kNumPresetValues; ++i)
                record.values[i] = static_cast<float>(p * 100 + i) / 4096.0f;
        }
    }
    void setParameter(VstInt32 index, float value) override
    {
        applied.push_back({index, value});
        CPresetSystemEffect::setParameter(index, value);
    }
    struct Applied { VstInt32 index; float value; };
    std::vector<Applied> applied;
};

std::vector<unsigned char> bankBytes(CPresetSystemEffect& effect)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(effect.getPresetBank());
    return {bytes, bytes + kNumPresets * sizeof(presetstruct)};
}

uint32_t wordAt(const std::vector<unsigned char>& chunk, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, chunk.data() + offset, 4);
    return word;
}

void putWord(std::vector<unsigned char>& chunk, size_t offset, uint32_t word)
{
    std::memcpy(chunk.data() + offset, &word, 4);
}

void reverseWord(std::vector<unsigned char>& chunk, size_t offset)
{
    mySwapBytes(chunk.data() + offset);
}

// The chunk as a machine of the other byte order writes it: every header word
// (the unique ID too) and every value reversed, the names as they are.
std::vector<unsigned char> otherByteOrder(std::vector<unsigned char> chunk)
{
    for (size_t offset = 0; offset < kChunkHeaderSize; offset += 4)
        reverseWord(chunk, offset);
    for (int p = 0; p < kNumPresets; ++p)
        for (int i = 0; i < kNumPresetValues; ++i)
            reverseWord(chunk, kChunkHeaderSize + p * sizeof(presetstruct) + kPresetNameLen + 4 * i);
    return chunk;
}

class PresetSystemTest : public ::testing::Test
{
protected:
    std::vector<unsigned char> chunkOf(CPresetSystemEffect& e)
    {
        void* data = nullptr;
        const VstInt32 size = e.getChunk(&data, false);
        EXPECT_EQ(size, 4792);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return {bytes, bytes + size};
    }

    ScopedFakeHost host;
    PresetProbe effect{FakeHost::callback};
};

} // namespace

TEST_F(PresetSystemTest, ConstructionAnnouncesOneProgramAsChunks)
{
    AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 28);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(effect.getPresetNo(), 0);
    EXPECT_EQ(effect.getProgram(), 0);
    EXPECT_FLOAT_EQ(effect.getParameter(3), -1.0f);
    char text[] = "anything";
    EXPECT_EQ(effect.canDo(text), 0);
    EXPECT_EQ(effect.processEvents(nullptr), 0);
}

TEST_F(PresetSystemTest, ChunkHeaderAndRecordsToTheByte)
{
    effect.setPresetNo(7);
    const std::vector<unsigned char> chunk = chunkOf(effect);
    const unsigned char header[32] = {0x00, 0x00, 0x00, 0x01, 0x54, 0x56, 0x4E, 0x52, 0x23, 0x00, 0x00,
                                      0x00, 0x07, 0x00, 0x00, 0x00, 0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(chunk.data(), header, sizeof header), 0);
    EXPECT_EQ(std::vector<unsigned char>(chunk.begin() + 32, chunk.end()), bankBytes(effect));
    for (int p : {0, 1, 34}) {
        presetstruct record;
        std::memcpy(&record, chunk.data() + 32 + 136 * p, sizeof record);
        EXPECT_EQ(std::string(record.name), "preset " + std::to_string(p));
        EXPECT_FLOAT_EQ(record.values[5], (p * 100 + 5) / 4096.0f);
    }
    void* data = nullptr;
    effect.getChunk(&data, true);
    EXPECT_EQ(std::memcmp(data, chunk.data(), chunk.size()), 0) << "the preset flag also gets the whole bank";
    EXPECT_EQ(effect.getChunk(nullptr, false), 0);
}

TEST_F(PresetSystemTest, RoundTripRestoresBankAndCurrentPreset)
{
    effect.setPresetNo(12);
    std::vector<unsigned char> saved = chunkOf(effect);
    const std::vector<unsigned char> savedBank = bankBytes(effect);

    PresetProbe other{FakeHost::callback};
    EXPECT_EQ(other.setChunk(saved.data(), static_cast<VstInt32>(saved.size()), false), 0);
    EXPECT_EQ(bankBytes(other), savedBank);
    EXPECT_EQ(other.getPresetNo(), 12);
    ASSERT_EQ(other.applied.size(), 28u);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(other.applied[i].index, i);
        EXPECT_EQ(other.applied[i].value, other.getPresetBank()[12].values[i]);
    }
    EXPECT_EQ(chunkOf(other), saved);
}

TEST_F(PresetSystemTest, ByteReversedTwinLoadsTheSame)
{
    effect.setPresetNo(20);
    const std::vector<unsigned char> native = chunkOf(effect);
    std::vector<unsigned char> twin = otherByteOrder(native);
    const std::vector<unsigned char> twinAsGiven = twin;
    EXPECT_EQ(wordAt(twin, 4), 0x54564E52u);

    PresetProbe other{FakeHost::callback};
    EXPECT_EQ(other.setChunk(twin.data(), static_cast<VstInt32>(twin.size()), false), 0);
    EXPECT_EQ(bankBytes(other), bankBytes(effect));
    EXPECT_EQ(other.getPresetNo(), 20);
    EXPECT_EQ(twin, twinAsGiven) << "the host's bytes stay as they were";
    EXPECT_EQ(chunkOf(other), native);
}

TEST_F(PresetSystemTest, RefusedChunksChangeNothing)
{
    effect.setPresetNo(3);
    const std::vector<unsigned char> valid = chunkOf(effect);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> chunk;
        VstInt32 size;
        VstInt32 answer = -1;
    };
    auto with = [&](size_t offset, uint32_t word, std::vector<unsigned char> chunk = {}) {
        if (chunk.empty())
            chunk = valid;
        putWord(chunk, offset, word);
        return chunk;
    };
    auto reversedWith = [&](size_t offset, uint32_t word) {
        std::vector<unsigned char> chunk = otherByteOrder(valid);
        putWord(chunk, offset, word);
        return chunk;
    };
    std::vector<unsigned char> longer = valid;
    longer.push_back(0);
    const Case cases[] = {
        {"one byte short", valid, 4791},
        {"one byte long", longer, 4793},
        {"empty", valid, 0},
        {"negative size", valid, -1},
        {"foreign unique ID", with(4, vstFourCC('X', 'X', 'X', 'X')), 4792},
        {"count 34", with(8, 34), 4792},
        {"count 36", with(8, 36), 4792},
        {"reversed, count 34", reversedWith(8, 0x22000000), 4792},
        // A marker of another layout loads nothing, but is no error.
        {"marker 0", with(0, 0), 4792, 0},
        {"marker reversed", with(0, 0x00000001), 4792, 0},
        {"reversed, marker 0", reversedWith(0, 0), 4792, 0},
        {"marker 0 and count 34", with(8, 34, with(0, 0)), 4792, 0},
    };

    // Something other than the saved state, so that a half-done load would show.
    PresetProbe target{FakeHost::callback};
    std::memset(target.getPresetBank(), 0x5A, kNumPresets * sizeof(presetstruct));
    target.setPresetNo(9);
    const std::vector<unsigned char> bankBefore = bankBytes(target);
    const uint32_t bankChanges = target.getBankChanges();
    for (const Case& c : cases) {
        target.applied.clear();
        std::vector<unsigned char> chunk = c.chunk;
        EXPECT_EQ(target.setChunk(chunk.data(), c.size, false), c.answer) << c.what;
        EXPECT_EQ(bankBytes(target), bankBefore) << c.what;
        EXPECT_EQ(target.getBankChanges(), bankChanges) << c.what;
        EXPECT_EQ(target.getPresetNo(), 9) << c.what;
        EXPECT_TRUE(target.applied.empty()) << c.what;
        EXPECT_EQ(chunk, c.chunk) << c.what;
    }
    EXPECT_EQ(target.setChunk(nullptr, 4792, false), -1);
    EXPECT_EQ(bankBytes(target), bankBefore);
}

TEST_F(PresetSystemTest, ACurrentPresetOutOfRangeLoadsOnlyTheBank)
{
    effect.setPresetNo(3);
    const std::vector<unsigned char> valid = chunkOf(effect);
    struct Case
    {
        const char* what;
        uint32_t current;
        bool reversed;
    };
    const Case cases[] = {
        {"current preset 35", 35, false},
        {"current preset all ones", 0xFFFFFFFF, false},
        {"current preset 2^31", 0x80000000, false},
        {"reversed, current preset 35", 35, true},
        {"reversed, current preset all ones", 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        PresetProbe target{FakeHost::callback};
        std::memset(target.getPresetBank(), 0x5A, kNumPresets * sizeof(presetstruct));
        target.setPresetNo(9);
        target.applied.clear();
        const uint32_t bankChanges = target.getBankChanges();
        std::vector<unsigned char> chunk = valid;
        putWord(chunk, 12, c.current);
        if (c.reversed)
            chunk = otherByteOrder(chunk);
        const std::vector<unsigned char> given = chunk;

        EXPECT_EQ(target.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false), 0) << c.what;
        EXPECT_EQ(bankBytes(target), bankBytes(effect)) << c.what;
        EXPECT_EQ(target.getBankChanges(), bankChanges + 1) << c.what;
        EXPECT_EQ(target.getPresetNo(), 9) << c.what;
        EXPECT_TRUE(target.applied.empty()) << c.what << ": no value is applied";
        EXPECT_EQ(chunk, given) << c.what;
        const std::vector<unsigned char> after = chunkOf(target);
        EXPECT_EQ(wordAt(after, 12), 9u) << c.what;
    }
}

TEST_F(PresetSystemTest, ChunkValuesAreStoredAsSetParameterStoresThem)
{
    struct Case
    {
        float given;
        float stored;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {-std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {-0.5f, 0.0f},
        {1.5f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {0.375f, 0.375f},
    };
    // A value of the current preset, applied when the chunk loads, and one of
    // another preset, applied only when that preset is chosen.
    constexpr int kCurrent = 12, kCurrentIndex = 7, kOther = 30, kOtherIndex = 0;
    auto valueOffset = [](int preset, int index) {
        return kChunkHeaderSize + preset * sizeof(presetstruct) + kPresetNameLen + 4 * index;
    };
    effect.setPresetNo(kCurrent);
    const std::vector<unsigned char> valid = chunkOf(effect);
    for (bool reversed : {false, true})
        for (const Case& c : cases) {
            std::vector<unsigned char> chunk = valid;
            std::memcpy(chunk.data() + valueOffset(kCurrent, kCurrentIndex), &c.given, 4);
            std::memcpy(chunk.data() + valueOffset(kOther, kOtherIndex), &c.given, 4);
            if (reversed)
                chunk = otherByteOrder(chunk);
            const std::string what = std::to_string(c.given) + (reversed ? ", reversed" : "");

            PresetProbe target{FakeHost::callback};
            EXPECT_EQ(target.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false), 0) << what;
            EXPECT_EQ(target.getPresetBank()[kOther].values[kOtherIndex], c.stored) << what;
            ASSERT_EQ(target.applied.size(), 28u) << what;
            EXPECT_EQ(target.applied[kCurrentIndex].value, c.stored) << what;
            EXPECT_EQ(target.getPresetBank()[kCurrent].values[kCurrentIndex], c.stored) << what;

            // What the next save hands the host.
            const std::vector<unsigned char> saved = chunkOf(target);
            float value;
            std::memcpy(&value, saved.data() + valueOffset(kOther, kOtherIndex), 4);
            EXPECT_EQ(value, c.stored) << what;
            // Everything else as the host gave it.
            std::vector<unsigned char> expected = valid;
            std::memcpy(expected.data() + valueOffset(kCurrent, kCurrentIndex), &c.stored, 4);
            std::memcpy(expected.data() + valueOffset(kOther, kOtherIndex), &c.stored, 4);
            EXPECT_EQ(saved, expected) << what;
        }
}

TEST_F(PresetSystemTest, TheBufferGetChunkGaveCanComeBack)
{
    effect.setPresetNo(5);
    const std::vector<unsigned char> bank = bankBytes(effect);
    void* data = nullptr;
    const VstInt32 size = effect.getChunk(&data, false);
    effect.applied.clear();
    EXPECT_EQ(effect.setChunk(data, size, false), 0);
    EXPECT_EQ(bankBytes(effect), bank);
    EXPECT_EQ(effect.getPresetNo(), 5);
    EXPECT_EQ(effect.applied.size(), 28u);
}

TEST_F(PresetSystemTest, SetPresetNoAppliesTheRecordInIndexOrder)
{
    host.opcodes.clear();
    effect.setPresetNo(34);
    EXPECT_EQ(effect.getPresetNo(), 34);
    EXPECT_EQ(effect.getProgram(), 0);
    ASSERT_EQ(effect.applied.size(), 28u);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(effect.applied[i].index, i);
        EXPECT_FLOAT_EQ(effect.applied[i].value, (3400 + i) / 4096.0f);
    }
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
}

TEST_F(PresetSystemTest, SetPresetNoIgnoresIndicesOutsideTheBank)
{
    effect.setPresetNo(4);
    effect.applied.clear();
    host.opcodes.clear();
    for (int64_t index : {int64_t{35}, int64_t{-1}, int64_t{1} << 40})
        effect.setPresetNo(index);
    EXPECT_EQ(effect.getPresetNo(), 4);
    EXPECT_TRUE(effect.applied.empty());
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 0);
}

TEST_F(PresetSystemTest, SetParameterStoresIntoTheCurrentRecordOnly)
{
    effect.setPresetNo(2);
    const std::vector<unsigned char> before = bankBytes(effect);
    effect.setParameter(-1, 0.5f);
    effect.setParameter(28, 0.5f);
    effect.setParameter(31, 0.5f);
    EXPECT_EQ(bankBytes(effect), before);
    effect.setParameter(27, 0.5f);
    EXPECT_EQ(effect.getPresetBank()[2].values[27], 0.5f);
}

TEST_F(PresetSystemTest, HostRenamingCutsAtTwentyFourAndTellsTheEditor)
{
    FakeEditor::clear();
    new FakeEditor(effect);
    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    host.opcodes.clear();
    effect.setProgramName(longName);
    EXPECT_EQ(std::memcmp(effect.getPresetBank()[0].name, longName, 24), 0);
    char text[32];
    std::memset(text, 'x', sizeof text);
    effect.getProgramName(text);
    EXPECT_EQ(std::string(text), std::string(longName, 24));
    EXPECT_EQ(FakeEditor::events().back(), "name " + std::string(longName, 24));
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 0);

    char shortName[] = "Warm";
    effect.setProgramName(shortName);
    const char expected[24] = "Warm";
    EXPECT_EQ(std::memcmp(effect.getPresetBank()[0].name, expected, 24), 0);
    EXPECT_EQ(FakeEditor::events().back(), "name Warm");
    effect.setProgramName(nullptr);
    EXPECT_EQ(FakeEditor::events().back(), "name Warm");
}

TEST_F(PresetSystemTest, EditorRenamingZeroesTheRestAndRefreshesTheHost)
{
    FakeEditor::clear();
    new FakeEditor(effect);
    effect.setPresetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // fills all 24 bytes
    EXPECT_EQ(std::memcmp(effect.getPresetBank()[0].name, "ABCDEFGHIJKLMNOPQRSTUVWX", 24), 0);
    host.opcodes.clear();
    effect.setPresetName("Hot");
    const char expected[24] = "Hot";
    EXPECT_EQ(std::memcmp(effect.getPresetBank()[0].name, expected, 24), 0);
    effect.setPresetName(nullptr);
    EXPECT_EQ(std::memcmp(effect.getPresetBank()[0].name, expected, 24), 0);
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 2);
    EXPECT_TRUE(FakeEditor::events().empty()) << "the editor is not called back";
}

TEST_F(PresetSystemTest, ProgramNameIndexed)
{
    struct Case { VstInt32 index; bool ok; const char* text; };
    const Case cases[] = {{0, true, "preset 0"}, {34, true, "preset 34"}, {35, false, "untouched"},
                          {-1, false, "untouched"}};
    for (const Case& c : cases) {
        char text[32] = "untouched";
        EXPECT_EQ(effect.getProgramNameIndexed(7, c.index, text), c.ok) << c.index;
        EXPECT_STREQ(text, c.text);
    }
    // A name of 24 characters comes back terminated at 24.
    std::memset(effect.getPresetBank()[6].name, 'q', 24);
    char text[32];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(effect.getProgramNameIndexed(0, 6, text));
    EXPECT_EQ(std::string(text), std::string(24, 'q'));
}

TEST_F(PresetSystemTest, LoadDefaultsGoesToTheEditor)
{
    effect.loadDefaults();  // no editor: nothing happens
    FakeEditor::clear();
    new FakeEditor(effect);
    effect.loadDefaults();
    EXPECT_EQ(FakeEditor::events(), std::vector<std::string>{"loadDefaults"});
}

TEST_F(PresetSystemTest, AnEditorThatDetachedIsNotCalled)
{
    FakeEditor::clear();
    auto* editor = new FakeEditor(effect);
    effect.setEditor(nullptr);
    effect.loadDefaults();
    char name[] = "x";
    effect.setProgramName(name);
    EXPECT_TRUE(FakeEditor::events().empty());
    delete editor;
}

TEST(PresetConversions, SwapBytes)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    mySwapBytes(bytes);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 1);
    float value = 0.123f;
    mySwapBytes(&value);
    mySwapBytes(&value);
    EXPECT_EQ(value, 0.123f);
}

TEST(PresetConversions, StepMappings)
{
    EXPECT_EQ(float2long(0.5f, 10), 5);
    EXPECT_EQ(float2long(1.0f, 10), 9);
    EXPECT_EQ(float2long(0.0f, 10), 0);
    EXPECT_EQ(paramContToLong(0.3f, 10), 3);
    EXPECT_EQ(paramContToLong(1.0f, 4), 3);
    EXPECT_FLOAT_EQ(paramLongToCont(1, 4), 0.375f);
    EXPECT_FLOAT_EQ(paramLongToCont(0, 2), 0.25f);
    EXPECT_FLOAT_EQ(long2float(1, 4), 0.375f);
    EXPECT_FLOAT_EQ(long2float(3, 4), 0.875f);
}
