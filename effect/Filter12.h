// A second-order (12 dB per octave) filter whose coefficients glide towards
// newly computed targets, so that a changed setting never clicks.
#pragma once

#include "lanes.h"

#include <cstdint>
#include <cstring>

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
        Run r = begin();
        const double y = r.step(x);
        end(r);
        return y;
    }

    // The gliding state of process1 in local variables for a run of samples:
    // T is double, or Lanes holding two filters' runs, each lane running the
    // same operations in the same order as a scalar run.
    template <typename T>
    struct Coefs {
        T b0, b1, b2, a1, a2;
    };

    template <typename T>
    struct RunOf {
        T rate, o;
        T tB0, tB1, tB2, tA1, tA2;  // targets
        T b0, b1, b2, a1, a2;       // coefficients in use
        T x0, x1, x2, y0, y1, y2;

        // The offset rides along so that alternate samples cancel it.
        T glide(T current, T target, T offset) const { return current + (target - current) * rate + offset; }

        Coefs<T> coefs() const { return {b0, b1, b2, a1, a2}; }
        void setCoefs(const Coefs<T>& c)
        {
            b0 = c.b0;
            b1 = c.b1;
            b2 = c.b2;
            a1 = c.a1;
            a2 = c.a2;
        }

        // The coefficients after one glide step with the given offset.
        Coefs<T> glided(const Coefs<T>& c, T offset) const
        {
            return {glide(c.b0, tB0, offset), glide(c.b1, tB1, offset), glide(c.b2, tB2, offset),
                    glide(c.a1, tA1, offset), glide(c.a2, tA2, offset)};
        }

        T step(T x)
        {
            o = -o;
            setCoefs(glided(coefs(), o));
            return filter(coefs(), x);
        }

        // The glide depends on nothing but the coefficients, the targets, the
        // rate and the offset, whose sign flips every sample, so the sets of
        // the next steps are known before any sample: plan writes them, and
        // step i of the run takes plan[i & mask], the mask being the answer.
        // While the coefficients glide that is one set a step; once two steps
        // bring them back to the same bits they alternate between two sets
        // for good, and two sets serve any run.
        int plan(Coefs<T>* sets, int count) const
        {
            const Coefs<T> now = coefs();
            sets[0] = glided(now, -o);
            const Coefs<T> after = glided(sets[0], o);
            if (std::memcmp(&now, &after, sizeof now) == 0) {
                sets[1] = now;
                return 1;
            }
            T offset = -o;
            for (int i = 1; i < count; ++i) {
                offset = -offset;
                sets[i] = glided(sets[i - 1], offset);
            }
            return ~0;
        }

        // step with the set the plan gave it.
        T stepWith(const Coefs<T>& c, T x)
        {
            o = -o;
            return filter(c, x);
        }

        // After a planned run of count steps, the set in use is its last.
        void endPlan(const Coefs<T>* sets, int mask, int count)
        {
            if (count > 0)
                setCoefs(sets[(count - 1) & mask]);
        }

        T filter(const Coefs<T>& c, T x)
        {
            const T xo = x + o;
            x0 = xo;
            const T y = c.b0 * xo + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            y0 = y;
            y2 = y1;
            y1 = y + o;
            x2 = x1;
            x1 = xo;
            return y;
        }
    };
    using Run = RunOf<double>;
    // Two filters' runs side by side, the left filter in the low lane.
    using PairRun = RunOf<Lanes>;

    // The pair's state, taken from two filters and put back into them. A
    // pass-through filter has no run: callers check isPassThrough first.
    static PairRun beginPair(const Filter12& left, const Filter12& right)
    {
        const Run l = left.begin(), r = right.begin();
        auto lanes = [](double low, double high) { return Lanes{low, high}; };
        return {lanes(l.rate, r.rate), lanes(l.o, r.o),
                lanes(l.tB0, r.tB0), lanes(l.tB1, r.tB1), lanes(l.tB2, r.tB2), lanes(l.tA1, r.tA1), lanes(l.tA2, r.tA2),
                lanes(l.b0, r.b0), lanes(l.b1, r.b1), lanes(l.b2, r.b2), lanes(l.a1, r.a1), lanes(l.a2, r.a2),
                lanes(l.x0, r.x0), lanes(l.x1, r.x1), lanes(l.x2, r.x2), lanes(l.y0, r.y0), lanes(l.y1, r.y1),
                lanes(l.y2, r.y2)};
    }

    // The settings do not move in a run; the rest goes back.
    static void endPair(const PairRun& p, Filter12& left, Filter12& right)
    {
        Run l = left.begin(), r = right.begin();
        auto put = [](Lanes v, double& low, double& high) {
            low = v[0];
            high = v[1];
        };
        put(p.o, l.o, r.o);
        put(p.b0, l.b0, r.b0);
        put(p.b1, l.b1, r.b1);
        put(p.b2, l.b2, r.b2);
        put(p.a1, l.a1, r.a1);
        put(p.a2, l.a2, r.a2);
        put(p.x0, l.x0, r.x0);
        put(p.x1, l.x1, r.x1);
        put(p.x2, l.x2, r.x2);
        put(p.y0, l.y0, r.y0);
        put(p.y1, l.y1, r.y1);
        put(p.y2, l.y2, r.y2);
        left.end(l);
        right.end(r);
    }

    bool isPassThrough() const { return type == kPassThrough; }

    // process1 over two filters' sample runs in place, side by side, the way a
    // caller runs a PairRun: the work of one filter overlaps the other's
    // recursion, and the state stays in registers for the run. The results are
    // process1's to the bit.
    static void process1Both(Filter12& left, Filter12& right, double* xLeft, double* xRight, int count);

    // The filtered sample with the target coefficients, without gliding.
    double process(double x);

    // Magnitude of the target response at w radians per sample.
    double calcA(double w) const;
    double calcH() const { return 0.0; }

    // A non-finite sample poisons the recursion for good, and an absurdly large
    // one holds it far off for seconds; this zeroes the history when any of it
    // is not finite or beyond limit, and tells whether it did.
    bool clearIfBeyond(double limit);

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
    Run begin() const
    {
        const double* t = targetCoef;
        const double* c = currentCoef;
        const double* h = history;
        return {smoothingRate, denormalOffset,
                t[kB0], t[kB1], t[kB2], t[kA1], t[kA2],
                c[kB0], c[kB1], c[kB2], c[kA1], c[kA2],
                h[kX0], h[kX1], h[kX2], h[kY0], h[kY1], h[kY2]};
    }

    void end(const Run& r)
    {
        denormalOffset = r.o;
        currentCoef[kB0] = r.b0;
        currentCoef[kB1] = r.b1;
        currentCoef[kB2] = r.b2;
        currentCoef[kA1] = r.a1;
        currentCoef[kA2] = r.a2;
        history[kX0] = r.x0;
        history[kX1] = r.x1;
        history[kX2] = r.x2;
        history[kY0] = r.y0;
        history[kY1] = r.y1;
        history[kY2] = r.y2;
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

inline void Filter12::process1Both(Filter12& left, Filter12& right, double* xLeft, double* xRight, int count)
{
    if (left.isPassThrough() || right.isPassThrough()) {
        for (int i = 0; i < count; ++i)
            xLeft[i] = left.process1(xLeft[i]);
        for (int i = 0; i < count; ++i)
            xRight[i] = right.process1(xRight[i]);
        return;
    }
    PairRun run = beginPair(left, right);
    constexpr int kRun = 64;
    Coefs<Lanes> sets[kRun];
    for (int start = 0; start < count; start += kRun) {
        const int n = count - start < kRun ? count - start : kRun;
        const int mask = run.plan(sets, n);
        for (int i = 0; i < n; ++i) {
            const Lanes y = run.stepWith(sets[i & mask], Lanes{xLeft[start + i], xRight[start + i]});
            xLeft[start + i] = y[0];
            xRight[start + i] = y[1];
        }
        run.endPlan(sets, mask, n);
    }
    endPair(run, left, right);
}
