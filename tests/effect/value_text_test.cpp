#include "value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Converter = std::function<void(float, char*, std::size_t)>;

std::string convert(const Converter& f, float value)
{
    char text[kValueTextSize];
    std::memset(text, 'X', sizeof text);
    f(value, text, sizeof text);
    return std::string(text, strnlen(text, sizeof text));
}

std::string f2s2(float value, int decimals)
{
    return convert([decimals](float v, char* t, std::size_t n) { float2string2(v, decimals, t, n); }, value);
}

TEST(Float2String2, RoundsHalfAwayFromZeroAndTrims)
{
    struct Case { float value; int decimals; const char* text; };
    const Case cases[] = {
        {12.5f, 0, "13"},
        {-2.5f, 0, "-3"},
        {0.29f, 1, "0.3"},
        {0.29f, 2, "0.29"},
        {0.5f, 0, "1"},
        {162.5f, 0, "163"},
        {0.0f, 2, "0.00"},
        // The sign stays on a value that rounds to zero.
        {-0.004f, 0, "-0"},
        // No room is left for a decimal, and the point stays.
        {1234567.0f, 1, "1234567."},
        // One decimal fits, so the text is left untrimmed.
        {123456.7f, 2, "123456.7"},
        {100000000.0f, 0, "Huge!"},
        {-10000000.0f, 0, "Huge!"},
        // Host texts of a percentage at 0.995 and of the bias at 0.25.
        {99.5f, 0, "100"},
        {-0.5f, 2, "-0.50"},
        {3.14159f, 3, "3.142"},
        {-0.0f, 2, "0.00"},
        {6.0f, 1, "6.0"},
        // A negative number of decimals leaves the whole field.
        {1.0f, -1, "1.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f2s2(c.value, c.decimals), c.text) << c.value << ", " << c.decimals;
}

TEST(Float2String2, KeepsEveryDigitOfTheLargestNumbersItAccepts)
{
    struct Case { float value; int decimals; const char* text; };
    const Case cases[] = {
        {12345678.0f, 0, "12345678"},
        {99999992.0f, 2, "99999992."},
        {10000000.0f, 3, "10000000."},
        {-9999999.0f, 0, "-9999999"},
        {-1234567.0f, 1, "-1234567."},
        {-123456.0f, 1, "-123456."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f2s2(c.value, c.decimals), c.text) << c.value;
}

TEST(Float2String2, NonFiniteValuesAreOutOfRange)
{
    for (float v : {kNaN, kInf, -kInf})
        for (int decimals : {0, 2, 9})
            EXPECT_EQ(f2s2(v, decimals), "Huge!");
}

TEST(DB2String2, ShowsSixDecibelsPerDoubling)
{
    struct Case { float gain; const char* text; };
    const Case cases[] = {
        {1.0f, "0.0"},
        {2.0f, "6.0"},
        {0.5f, "-6.0"},
        {static_cast<float>(std::pow(10.0, 0.6)), "12.0"},
        {static_cast<float>(std::pow(10.0, -0.6)), "-12.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert([](float v, char* t, std::size_t n) { dB2string2(v, 1, t, n); }, c.gain), c.text);
}

TEST(DB2String2, ZeroOrLessIsMinusInfinityInMacRoman)
{
    for (float gain : {0.0f, -1.0f, -kInf}) {
        char text[8];
        std::memset(text, 'X', sizeof text);
        dB2string2(gain, 1, text, sizeof text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x2D);
        EXPECT_EQ(static_cast<unsigned char>(text[1]), 0xB0);
        EXPECT_EQ(text[2], '\0');
    }
}

struct ConverterCase {
    const char* name;
    Converter f;
    float value;
    const char* text;
};

void PrintTo(const ConverterCase& c, std::ostream* os) { *os << c.name << "(" << c.value << ")"; }

class Converters : public testing::TestWithParam<ConverterCase> {};

TEST_P(Converters, Text)
{
    EXPECT_EQ(convert(GetParam().f, GetParam().value), GetParam().text);
}

#define CONVERTER(fn) #fn, [](float v, char* t, std::size_t n) { fn(v, t, n); }

INSTANTIATE_TEST_SUITE_P(EditorCallbacks, Converters, testing::Values(
    ConverterCase{CONVERTER(msStringConvert), 0.00005f, "0ms"},
    ConverterCase{CONVERTER(msStringConvert), 0.0123f, "0.012ms"},
    ConverterCase{CONVERTER(msStringConvert), 1.5f, "1.50ms"},
    ConverterCase{CONVERTER(msStringConvert), 12.345f, "12.3ms"},
    ConverterCase{CONVERTER(msStringConvert), 99.96f, "100.0ms"},
    ConverterCase{CONVERTER(msStringConvert), 999.7f, "1000ms"},
    ConverterCase{CONVERTER(msStringConvert), 1500.0f, "1.500s"},
    ConverterCase{CONVERTER(smpStringConvert), 0.5f, "0smps"},
    ConverterCase{CONVERTER(smpStringConvert), 256.9f, "256smps"},
    ConverterCase{CONVERTER(HzStringConvert), 162.5f, "163Hz"},
    ConverterCase{CONVERTER(percentStringConvert), 0.999f, "99%"},
    ConverterCase{CONVERTER(percentStringConvert), 1.0f, "100%"},
    ConverterCase{CONVERTER(dBStringConvert), 1.5f, "3.5dB"},
    ConverterCase{CONVERTER(dBStringConvert), 0.9f, "-0.9dB"},
    ConverterCase{CONVERTER(dBStringConvert), 0.5f, "-6.0dB"},
    ConverterCase{CONVERTER(dBStringConvert), 1.0f, "0.0dB"},
    ConverterCase{CONVERTER(dBStringConvert), 1e-8f, "-oo dB"},
    ConverterCase{CONVERTER(dBStringConvert), 0.0f, "-oo dB"},
    ConverterCase{CONVERTER(shapeStringConvert), 0.0f, "none"},
    ConverterCase{CONVERTER(shapeStringConvert), 1.0f, "valve1"},
    ConverterCase{CONVERTER(shapeStringConvert), 2.0f, "valve2"},
    ConverterCase{CONVERTER(shapeStringConvert), 3.0f, "valve3"},
    ConverterCase{CONVERTER(shapeStringConvert), 4.0f, "tape1"},
    ConverterCase{CONVERTER(shapeStringConvert), 5.0f, "tape2"},
    ConverterCase{CONVERTER(shapeStringConvert), 6.0f, "tape3"},
    ConverterCase{CONVERTER(shapeStringConvert), 7.9f, "digital"},
    ConverterCase{CONVERTER(shapeStringConvert), 8.0f, ""},
    ConverterCase{CONVERTER(shapeStringConvert), -1.0f, ""},
    ConverterCase{CONVERTER(shapeStringConvert), 1e20f, ""},
    ConverterCase{CONVERTER(shapeStringConvert), kNaN, ""}));

INSTANTIATE_TEST_SUITE_P(RestOfTheFamily, Converters, testing::Values(
    ConverterCase{CONVERTER(strictStringConvert), 12.9f, "12"},
    ConverterCase{CONVERTER(stepStringConvert), -3.7f, "-3"},
    ConverterCase{CONVERTER(floatStringConvert), 3.14159f, "3.14"},
    ConverterCase{CONVERTER(frequencyStringConvert), 0.05f, "0.050Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert), 0.5f, "0.50Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert), 5.5f, "5.5Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert), 162.0f, "162Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert), 1500.0f, "1.5kHz"},
    ConverterCase{CONVERTER(frequencyStringConvert), 12345.0f, "12.3kHz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 0.1f, "0.100Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 0.5f, "0.50Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 5.5f, "5.5Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 162.0f, "162Hz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 1500.0f, "1.50kHz"},
    ConverterCase{CONVERTER(frequencyStringConvert2), 12345.0f, "12.3kHz"},
    ConverterCase{CONVERTER(panoramaStringConvert), 0.5f, "C"},
    ConverterCase{CONVERTER(panoramaStringConvert), 0.0f, "L   50"},
    ConverterCase{CONVERTER(panoramaStringConvert), 0.25f, "L   25"},
    ConverterCase{CONVERTER(panoramaStringConvert), 0.75f, "25   R"},
    ConverterCase{CONVERTER(panoramaStringConvert), 1.0f, "50   R"},
    ConverterCase{CONVERTER(slopeStringConvert), 0.0f, "hard"},
    ConverterCase{CONVERTER(slopeStringConvert), 0.5f, "50%"},
    ConverterCase{CONVERTER(slopeStringConvert), 1.0f, "soft"},
    ConverterCase{CONVERTER(makeupStringConvert), 0.1f, "auto"},
    ConverterCase{CONVERTER(makeupStringConvert), 0.2f, "1.92dB"},
    ConverterCase{CONVERTER(makeupStringConvert), 0.5f, "19.2dB"},
    ConverterCase{CONVERTER(makeupStringConvert), 1.0f, "48.0dB"},
    ConverterCase{CONVERTER(releaseStringConvert), 0.0f, "fast"},
    ConverterCase{CONVERTER(releaseStringConvert), 0.1f, "slow"},
    ConverterCase{CONVERTER(releaseStringConvert), 0.5f, "266ms"},
    ConverterCase{CONVERTER(releaseStringConvert), 1.0f, "10.00s"},
    ConverterCase{CONVERTER(attackStringConvert), 0.0f, "fast"},
    ConverterCase{CONVERTER(attackStringConvert), 0.2f, "0.1ms"},
    ConverterCase{CONVERTER(attackStringConvert), 0.5f, "26ms"},
    ConverterCase{CONVERTER(attackStringConvert), 1.0f, "1.00s"},
    ConverterCase{CONVERTER(holdStringConvert), 0.5f, "62.5ms"},
    ConverterCase{CONVERTER(holdStringConvert), 1.0f, "1000ms"},
    ConverterCase{CONVERTER(float2string), 1.5f, "1.500000"},
    ConverterCase{CONVERTER(float2string), 123.0f, "123.0000"},
    ConverterCase{CONVERTER(float2string), 1e9f, " Huge!  "},
    ConverterCase{CONVERTER(QStringConvert), 1.5f, "1.5"},
    ConverterCase{CONVERTER(QStringConvert), 123.0f, "123"}));

// No number reaches an integer conversion it does not fit.
INSTANTIATE_TEST_SUITE_P(OutOfRange, Converters, testing::Values(
    ConverterCase{CONVERTER(smpStringConvert), 3e9f, "Huge!"},
    ConverterCase{CONVERTER(smpStringConvert), kNaN, "Huge!"},
    ConverterCase{CONVERTER(HzStringConvert), 1e10f, "Huge!"},
    ConverterCase{CONVERTER(HzStringConvert), -kInf, "Huge!"},
    ConverterCase{CONVERTER(percentStringConvert), 1e9f, "Huge!"},
    ConverterCase{CONVERTER(percentStringConvert), kNaN, "Huge!"},
    ConverterCase{CONVERTER(strictStringConvert), -3e9f, "Huge!"},
    ConverterCase{CONVERTER(dBStringConvert), kInf, "Huge!"},
    ConverterCase{CONVERTER(dBStringConvert), kNaN, "Huge!"},
    ConverterCase{CONVERTER(frequencyStringConvert), 1e15f, "Huge!"},
    ConverterCase{CONVERTER(frequencyStringConvert), -1e15f, "Huge!"},
    ConverterCase{CONVERTER(panoramaStringConvert), 1e12f, "Huge!"},
    ConverterCase{CONVERTER(panoramaStringConvert), -1e12f, "Huge!"},
    ConverterCase{CONVERTER(msStringConvert), kInf, "Huge!s"}));

TEST(Converters, LeaveTheTextAloneJustAboveTheirNamedRange)
{
    const Converter quiet[] = {
        [](float v, char* t, std::size_t n) { makeupStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { releaseStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { attackStringConvert(v, t, n); },
    };
    for (const auto& f : quiet) {
        char text[8] = "keep";
        f(0.14f, text, sizeof text);
        EXPECT_STREQ(text, "keep");
    }
}

TEST(Converters, NeverWritePastTheBufferTheyAreGiven)
{
    const Converter all[] = {
        [](float v, char* t, std::size_t n) { float2string2(v, 3, t, n); },
        [](float v, char* t, std::size_t n) { dB2string2(v, 1, t, n); },
        [](float v, char* t, std::size_t n) { percentStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { HzStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { shapeStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { smpStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { dBStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { msStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { strictStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { stepStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { floatStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { frequencyStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { frequencyStringConvert2(v, t, n); },
        [](float v, char* t, std::size_t n) { panoramaStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { slopeStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { makeupStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { releaseStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { attackStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { holdStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { QStringConvert(v, t, n); },
        [](float v, char* t, std::size_t n) { float2string(v, t, n); },
    };
    const float values[] = {-12345678.0f, -1.5f, 0.0f, 0.2f, 0.5f, 0.9999f, 7.0f,
                            1234.5f, 99999992.0f, 3e9f, kNaN, kInf};
    for (const auto& f : all) {
        for (float v : values) {
            const std::string whole = convert(f, v);
            for (std::size_t size = 0; size <= whole.size() + 1; ++size) {
                char text[kValueTextSize + 8];
                std::memset(text, 'X', sizeof text);
                f(v, text, size);
                for (std::size_t i = size; i < sizeof text; ++i)
                    ASSERT_EQ(text[i], 'X') << "value " << v << " size " << size;
                if (size > 0 && text[0] != 'X') {
                    // Cut short, always terminated.
                    const std::string got(text, strnlen(text, size));
                    ASSERT_LT(got.size(), size);
                    EXPECT_EQ(got, whole.substr(0, got.size()));
                }
            }
        }
    }
}

TEST(Converters, CallbacksFitTheDisplayBuffer)
{
    using Callback = void (*)(float, char*);
    const Callback callbacks[] = {percentStringConvert, HzStringConvert, shapeStringConvert,
                                  smpStringConvert,     dBStringConvert, msStringConvert};
    for (Callback cb : callbacks) {
        char text[kValueTextSize];
        cb(162.5f, text);
        EXPECT_LT(strnlen(text, sizeof text), sizeof text);
    }
    char text[kValueTextSize];
    HzStringConvert(162.5f, text);
    EXPECT_STREQ(text, "163Hz");
}

TEST(Round, MovesOneUnitAwayFromZeroAtAHalf)
{
    EXPECT_DOUBLE_EQ(round(12.5, 0), 13.5);
    EXPECT_DOUBLE_EQ(round(-2.5, 0), -3.5);
    EXPECT_DOUBLE_EQ(round(12.4, 0), 12.4);
    EXPECT_NEAR(round(0.125, 2), 0.135, 1e-15);
    EXPECT_DOUBLE_EQ(round(0.499995, 0), 1.499995);
}

TEST(GetNumber, ParsesDecimalsCommasAndThousands)
{
    struct Case { const char* text; double value; int integer; int fraction; };
    const Case cases[] = {
        {"12.5", 12.5, 12, 5},
        {"-1,05", -1.05, -1, 5},
        {"3", 3.0, 3, 0},
        {"2k5", 2500.0, 2500, 0},
        {"2k25", 2250.0, 2250, 0},
        {"2k1234", 2123.0, 2123, 0},
        {"-3k", -3000.0, -3000, 0},
        {".5", 0.5, 0, 5},
        {"abc", 0.0, 0, 0},
        {"", 0.0, 0, 0},
        {"-", 0.0, 0, 0},
        {"7.25Hz", 7.25, 7, 25},
        // Too many digits saturate instead of overflowing.
        {"99999999999999", 2147483647.0, 2147483647, 0},
    };
    for (const auto& c : cases) {
        int integer = -99;
        int fraction = -99;
        EXPECT_DOUBLE_EQ(getNumber(c.text, &integer, &fraction), c.value) << c.text;
        EXPECT_EQ(integer, c.integer) << c.text;
        EXPECT_EQ(fraction, c.fraction) << c.text;
        EXPECT_DOUBLE_EQ(getNumber(c.text, nullptr, nullptr), c.value) << c.text;
    }
}

}  // namespace
