// A second-order (12 dB per octave) filter whose coefficients glide towards
// newly computed targets, so that a changed setting never clicks.
#pragma once

#include <cstdint>

class Filter12 {
public:
    enum Type : std::int32_t {
        kPassThrough = 0,
        kHighPass = 1,
        kOnePoleHighPass = 2,  // process() only
        kLowShelf = 3,
        kPeaking = 4,
        kBandPass = 5,
        kNotch = 6,
        kHighShelf = 7,
        kLowPass = 8,
        kOnePoleLowPass = 9,  // process() only
        kAllPass = 10,
    };

    // Coefficient order: a0 is the unnormalised denominator term (the pole of the
    // one-pole types); the other five are divided by it.
    enum Coef { kA0, kA1, kA2, kB0, kB1, kB2, kCoefCount };
    // History order: last input (with its offset), two previous inputs, last
    // output, two previous outputs (y1 with its sample's offset).
    enum History { kX0, kX1, kX2, kY0, kY1, kY2, kHistoryCount };

    Filter12(double sampleRate, int type, double freq, double q, double gain);

    void setSampleRate(double sampleRate);
    void setType(int type);
    void setFreq(double freq);
    void setQ(double q);
    void setGain(double gain);

    // Recomputes the targets from the settings; the coefficients in use keep
    // gliding from where they are.
    void reset();
    void clear();

    // The filtered sample, moving the coefficients a step towards their targets.
    double process1(double x)
    {
        if (type == kPassThrough)
            return x;
        denormalOffset = -denormalOffset;
        const double o = denormalOffset;
        const double xo = x + o;
        history[kX0] = xo;
        glide(kB0, o);
        glide(kB1, o);
        glide(kB2, o);
        glide(kA1, o);
        glide(kA2, o);
        return step(currentCoef, xo, o);
    }

    // The filtered sample with the target coefficients, without gliding.
    double process(double x);

    // Magnitude of the target response at w radians per sample.
    double calcA(double w) const;
    double calcH() const { return 0.0; }

    // A non-finite sample poisons the recursion for good; this zeroes the
    // history when any of it is not finite and tells whether it did.
    bool clearIfNotFinite();

    double getSampleRate() const { return sampleRate; }
    int getType() const { return type; }
    double getFreq() const { return freq; }
    double getQ() const { return q; }
    double getGain() const { return gain; }
    double getDenormalOffset() const { return denormalOffset; }
    double getSmoothingRate() const { return smoothingRate; }
    double getTargetCoef(int c) const { return targetCoef[c]; }
    double getCurrentCoef(int c) const { return currentCoef[c]; }
    double getHistory(int h) const { return history[h]; }

private:
    // The offset rides along so that alternate samples cancel it.
    void glide(int c, double o)
    {
        currentCoef[c] = currentCoef[c] + (targetCoef[c] - currentCoef[c]) * smoothingRate + o;
    }

    double step(const double (&coef)[kCoefCount], double xo, double o)
    {
        const double y = coef[kB0] * xo + coef[kB1] * history[kX1] + coef[kB2] * history[kX2]
            - coef[kA1] * history[kY1] - coef[kA2] * history[kY2];
        history[kY0] = y;
        history[kY2] = history[kY1];
        history[kY1] = y + o;
        history[kX2] = history[kX1];
        history[kX1] = xo;
        return y;
    }

    double sampleRate;
    std::int32_t type;
    double freq;
    double q;
    double gain;
    double denormalOffset;
    double smoothingRate;
    double targetCoef[kCoefCount];
    double currentCoef[kCoefCount];
    double history[kHistoryCount];
};
