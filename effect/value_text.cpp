#include "value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The digit field holds the point, the first integer digit and the sign in its
// first count characters and fills the rest of its 8 with digits.
constexpr int kFieldWidth = 8;
constexpr double kLargestPositive = 99999999.0;
constexpr double kLargestNegativeMagnitude = 9999999.0;
// Halves, and anything this close below a half, round away from zero.
constexpr double kNearlyHalf = 0.49999;

// Room for any text built here before it is cut to the caller's size.
constexpr std::size_t kScratch = 64;

const char kHuge[] = "Huge!";

void put(char* text, std::size_t size, const char* s)
{
    if (size == 0)
        return;
    std::snprintf(text, size, "%s", s);
}

// Truncates towards zero into an int when the result is representable; NaN and
// out-of-range values are refused, so no conversion is ever undefined.
bool truncToInt(double v, int& out)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

// Writes "%d" of trunc(v) followed by suffix, or "Huge!" when it has no int.
void putInt(char* text, std::size_t size, double v, const char* suffix)
{
    int i = 0;
    if (!truncToInt(v, i)) {
        put(text, size, kHuge);
        return;
    }
    if (size > 0)
        std::snprintf(text, size, "%d%s", i, suffix);
}

// The sign, integer digits, point and fraction digits of value; false when out
// of range. An 8-digit positive or 7-digit negative number keeps all its digits
// and so takes one character more than the field.
bool digitField(double value, char (&out)[kScratch])
{
    const bool negative = value < 0.0;
    int count = 2;
    if (negative) {
        value = -value;
        count = 3;
    }
    if (!(value <= (negative ? kLargestNegativeMagnitude : kLargestPositive)))
        return false;

    char reversed[16];
    int n = 0;
    double rest = std::floor(value);
    reversed[n++] = static_cast<char>('0' + static_cast<int>(std::fmod(rest, 10.0)));
    rest /= 10.0;
    while (rest >= 1.0) {
        reversed[n++] = static_cast<char>('0' + static_cast<int>(std::fmod(rest, 10.0)));
        rest /= 10.0;
        ++count;
    }

    int len = 0;
    if (negative)
        out[len++] = '-';
    while (n > 0)
        out[len++] = reversed[--n];
    out[len++] = '.';

    if (count < kFieldWidth) {
        const int places = kFieldWidth - count;
        double m = std::fmod(value, 1.0) * std::pow(10.0, places);
        for (int k = places - 1; k >= 0; --k) {
            out[len + k] = m <= 0.0 ? '0' : static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0)));
            m /= 10.0;
        }
        len += places;
    }
    out[len] = '\0';
    return true;
}

double roundStep(double value, int decimals)
{
    const double w = value * std::pow(10.0, decimals);
    const double r = w - std::trunc(w);
    if (r >= kNearlyHalf)
        return (w + 1.0) * std::pow(0.1, decimals);
    if (r <= -kNearlyHalf)
        return (w - 1.0) * std::pow(0.1, decimals);
    return value;
}

// Keeps the first n characters, and drops a point left at the end of them.
void cutTo(char* s, std::size_t n)
{
    if (std::strlen(s) > n)
        s[n] = '\0';
    const std::size_t len = std::strlen(s);
    if (len == n && n > 0 && s[n - 1] == '.')
        s[n - 1] = '\0';
}

// float2string2 into the scratch buffer, followed by suffix, then out to text.
void putNumber(char* text, std::size_t size, float value, int decimals, const char* suffix)
{
    char buf[kScratch];
    float2string2(value, decimals, buf, sizeof buf);
    std::strncat(buf, suffix, sizeof buf - std::strlen(buf) - 1);
    put(text, size, buf);
}

// Read-outs whose decimals shrink as the number grows: the first limit the
// value lies below gives the decimals; false when it lies above them all.
struct DecimalsBelow {
    double limit;
    int decimals;
};

template <std::size_t N>
bool putWithDecimalsBelow(float value, const DecimalsBelow (&ranges)[N], const char* unit, char* text,
                          std::size_t size)
{
    for (const DecimalsBelow& r : ranges) {
        if (value < r.limit) {
            putNumber(text, size, value, r.decimals, unit);
            return true;
        }
    }
    return false;
}

}  // namespace

void float2string2(float valueIn, int decimals, char* text, std::size_t size)
{
    const double value = roundStep(valueIn, decimals);
    char buf[kScratch];
    if (!digitField(value, buf)) {
        put(text, size, kHuge);
        return;
    }
    if (decimals >= 0) {
        char* point = std::strchr(buf, '.');
        if (decimals == 0)
            *point = '\0';
        else if (std::strlen(point + 1) >= static_cast<std::size_t>(decimals))
            point[1 + decimals] = '\0';
    }
    put(text, size, buf);
}

void dB2string2(float gain, int decimals, char* text, std::size_t size)
{
    if (gain <= 0.0) {
        put(text, size, "\x2D\xB0");
        return;
    }
    const float d = static_cast<float>(std::log10(static_cast<double>(gain)) * 6.0);
    float2string2(static_cast<float>(d / std::log10(2.0)), decimals, text, size);
}

void percentStringConvert(float value, char* text, std::size_t size)
{
    putInt(text, size, static_cast<float>(value * 100.0), "%");
}

void HzStringConvert(float value, char* text, std::size_t size)
{
    putInt(text, size, value + 0.5, "Hz");
}

void shapeStringConvert(float value, char* text, std::size_t size)
{
    static const char* const names[] = {"none", "valve1", "valve2", "valve3",
                                        "tape1", "tape2", "tape3", "digital"};
    int i = -1;
    if (value > -1.0 && value < 8.0)
        i = static_cast<int>(value);
    put(text, size, i >= 0 ? names[i] : "");
}

void smpStringConvert(float value, char* text, std::size_t size)
{
    if (value < 1.0)
        put(text, size, "0smps");
    else
        putInt(text, size, value, "smps");
}

void dBStringConvert(float value, char* text, std::size_t size)
{
    if (value <= 1e-8) {
        put(text, size, "-oo dB");
        return;
    }
    const double d = 20.0 * std::log10(static_cast<double>(value));
    int i = 0;
    int f = 0;
    if (!truncToInt(d, i) || !truncToInt(std::fabs((d - i) * 10.0), f)) {
        put(text, size, kHuge);
        return;
    }
    if (size == 0)
        return;
    // Between 0 and -1 dB the integer part is 0, which carries no sign.
    if (d >= 0.0 || d <= -1.0)
        std::snprintf(text, size, "%d.%ddB", i, f);
    else
        std::snprintf(text, size, "-%d.%ddB", i, f);
}

void msStringConvert(float value, char* text, std::size_t size)
{
    static const DecimalsBelow ms[] = {{1.0, 3}, {10.0, 2}, {100.0, 1}, {1000.0, 0}};
    if (value < 0.0001)
        put(text, size, "0ms");
    else if (!putWithDecimalsBelow(value, ms, "ms", text, size))
        putNumber(text, size, static_cast<float>(value * 0.001), 3, "s");
}

void percentStringConvert(float value, char* text) { percentStringConvert(value, text, kValueTextSize); }
void HzStringConvert(float value, char* text) { HzStringConvert(value, text, kValueTextSize); }
void shapeStringConvert(float value, char* text) { shapeStringConvert(value, text, kValueTextSize); }
void smpStringConvert(float value, char* text) { smpStringConvert(value, text, kValueTextSize); }
void dBStringConvert(float value, char* text) { dBStringConvert(value, text, kValueTextSize); }
void msStringConvert(float value, char* text) { msStringConvert(value, text, kValueTextSize); }

void strictStringConvert(float value, char* text, std::size_t size)
{
    putInt(text, size, value, "");
}

void stepStringConvert(float value, char* text, std::size_t size)
{
    strictStringConvert(value, text, size);
}

void floatStringConvert(float value, char* text, std::size_t size)
{
    float2string2(value, 2, text, size);
}

void frequencyStringConvert(float value, char* text, std::size_t size)
{
    char buf[kScratch];
    int i = 0;
    int f = 0;
    if (value < 1000.0) {
        // Fraction digits and their scale below 0.2, 1 and 10 Hz.
        int digits = 0;
        double scale = 1.0;
        if (value < 0.2) {
            digits = 3;
            scale = 1000.0;
        } else if (value < 1.0) {
            digits = 2;
            scale = 100.0;
        } else if (value < 10.0) {
            digits = 1;
            scale = 10.0;
        }
        if (!truncToInt(value, i) || !truncToInt((value - i) * scale, f)) {
            put(text, size, kHuge);
            return;
        }
        if (digits > 0)
            std::snprintf(buf, sizeof buf, "%d.%0*dHz", i, digits, f);
        else
            std::snprintf(buf, sizeof buf, "%dHz", i);
    } else {
        if (!truncToInt(value * 0.001, i) || !truncToInt((value - 1000.0 * i) * 0.01, f)) {
            put(text, size, kHuge);
            return;
        }
        std::snprintf(buf, sizeof buf, "%d.%dkHz", i, f);
    }
    put(text, size, buf);
}

void frequencyStringConvert2(float value, char* text, std::size_t size)
{
    static const DecimalsBelow hz[] = {{0.2, 3}, {1.0, 2}, {10.0, 1}, {1000.0, 0}};
    if (!putWithDecimalsBelow(value, hz, "Hz", text, size))
        putNumber(text, size, static_cast<float>(value * 0.001), value < 10000.0 ? 2 : 1, "kHz");
}

void panoramaStringConvert(float value, char* text, std::size_t size)
{
    int i = 0;
    if (value > 0.499 && value < 0.501) {
        put(text, size, "C");
    } else if (value >= 0.501) {
        if (!truncToInt(value * 98.0 - 48.0, i))
            put(text, size, kHuge);
        else if (size > 0)
            std::snprintf(text, size, "%d   R", i);
    } else {
        if (!truncToInt(static_cast<float>(value * 100.0), i))
            put(text, size, kHuge);
        else if (size > 0)
            std::snprintf(text, size, "L   %lld", 50LL - i);
    }
}

void slopeStringConvert(float value, char* text, std::size_t size)
{
    if (value <= 0.0)
        put(text, size, "hard");
    else if (value < 1.0)
        putNumber(text, size, static_cast<float>(value * 100.0), 0, "%");
    else
        put(text, size, "soft");
}

void makeupStringConvert(float value, char* text, std::size_t size)
{
    if (value < 0.125) {
        put(text, size, "auto");
        return;
    }
    if (value < 0.15)
        return;
    const double gain = std::pow(10.0, (value - 0.166666) * 2.4 * 1.2);
    char buf[kScratch];
    float2string2(static_cast<float>(20.0 * std::log10(gain)), 2, buf, sizeof buf);
    cutTo(buf, 4);
    std::strcat(buf, "dB");
    put(text, size, buf);
}

namespace {

// The shared tail of the release and attack texts: s seconds as ms or s.
void putSeconds(char* text, std::size_t size, float s)
{
    const double ms = s * 1000.0;
    if (ms < 10.0)
        putNumber(text, size, static_cast<float>(s * 1000.0), 1, "ms");
    else if (ms < 1000.0)
        putNumber(text, size, static_cast<float>(s * 1000.0), 0, "ms");
    else
        putNumber(text, size, s, 2, "s");
}

// The lowest settings of a time knob have names, and the stretch between those
// and the first time shows nothing; true when value lies there.
bool putTimeName(float value, char* text, std::size_t size)
{
    if (value < 0.0416666) {
        put(text, size, "fast");
        return true;
    }
    if (value < 0.125) {
        put(text, size, "slow");
        return true;
    }
    return value < 0.15;
}

}  // namespace

void releaseStringConvert(float value, char* text, std::size_t size)
{
    if (putTimeName(value, text, size))
        return;
    const float t = static_cast<float>((value - 0.16666) * 1.2);
    const float t4 = std::pow(t, 4.0f);
    putSeconds(text, size, static_cast<float>(t4 * 9.99 + 0.01));
}

void attackStringConvert(float value, char* text, std::size_t size)
{
    if (putTimeName(value, text, size))
        return;
    const float t = static_cast<float>((value - 0.16666) * 1.2);
    const float s = static_cast<float>(std::pow(static_cast<double>(t), 4.0) * 0.9999 + 0.0001);
    if (s < 0.00011)
        put(text, size, "0.1ms");
    else
        putSeconds(text, size, s);
}

void float2string(float value, char* text, std::size_t size)
{
    char buf[kScratch];
    put(text, size, digitField(value, buf) ? buf : " Huge!  ");
}

void holdStringConvert(float value, char* text, std::size_t size)
{
    char buf[kScratch];
    float2string(static_cast<float>(std::pow(value, 4.0f) * 1000.0), buf, sizeof buf);
    cutTo(buf, 4);
    std::strcat(buf, "ms");
    put(text, size, buf);
}

void QStringConvert(float value, char* text, std::size_t size)
{
    char buf[kScratch];
    float2string(value, buf, sizeof buf);
    if (std::strlen(buf) > 3)
        buf[3] = '\0';
    put(text, size, buf);
}

double round(double value, int decimals)
{
    return roundStep(value, decimals);
}

double getNumber(const char* text, int* integerPart, int* fractionDigits)
{
    // Digits beyond what the results hold are read but no longer counted, so a
    // long text cannot overflow them.
    constexpr long long kIntLimit = 2147483647;
    constexpr int kFractionDigitsKept = 17;
    const char* p = text ? text : "";
    const bool negative = *p == '-';
    if (negative)
        ++p;

    long long integer = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        integer = integer >= kIntLimit ? kIntLimit : std::min(integer * 10 + (*p - '0'), kIntLimit);

    double fraction = 0.0;
    long long digits = 0;
    if (*p == '.' || *p == ',') {
        double scaled = 0.0;
        int places = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            digits = std::min(digits * 10 + (*p - '0'), kIntLimit);
            if (places < kFractionDigitsKept) {
                scaled = scaled * 10.0 + (*p - '0');
                ++places;
            }
        }
        fraction = scaled / std::pow(10.0, places);
    } else if (*p == 'k') {
        // The digits after "k" are thousandths of the thousands: "2k5" is 2500.
        long long thousandths = 0;
        int places = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            if (places < 3) {
                thousandths = thousandths * 10 + (*p - '0');
                ++places;
            }
        }
        for (; places < 3; ++places)
            thousandths *= 10;
        integer = std::min(integer * 1000 + thousandths, kIntLimit);
    }
    const int whole = static_cast<int>(integer);
    if (integerPart)
        *integerPart = negative ? -whole : whole;
    if (fractionDigits)
        *fractionDigits = static_cast<int>(digits);
    return (negative ? -1.0 : 1.0) * (whole + fraction);
}
