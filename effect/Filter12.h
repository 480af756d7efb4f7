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
        Run r = begin();
        const double y = r.step(x);
        end(r);
        return y;
    }

    // process1 over two filters' sample runs in place, side by side: the work
    // of one filter overlaps the other's recursion, and the state stays in
    // registers for the run.
    static void process1Both(Filter12& left, Filter12& right, double* xLeft, double* xRight, int count)
    {
        if (left.type == kPassThrough || right.type == kPassThrough) {
            for (int i = 0; i < count; ++i)
                xLeft[i] = left.process1(xLeft[i]);
            for (int i = 0; i < count; ++i)
                xRight[i] = right.process1(xRight[i]);
            return;
        }
#if defined(__SSE2__)
        // One lane for each filter: every lane runs the scalar step's
        // operations in the scalar step's order, so the results are the same to
        // the bit, at half the instructions.
        Run l = left.begin(), r = right.begin();
        PairRun p = pairRuns(l, r);
        for (int i = 0; i < count; ++i) {
            const Lanes y = p.step(Lanes{xLeft[i], xRight[i]});
            xLeft[i] = y[0];
            xRight[i] = y[1];
        }
        splitRuns(p, l, r);
#else
        Run l = left.begin(), r = right.begin();
        for (int i = 0; i < count; ++i) {
            xLeft[i] = l.step(xLeft[i]);
            xRight[i] = r.step(xRight[i]);
        }
#endif
        left.end(l);
        right.end(r);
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
    // The gliding state of process1 in local variables for a run of samples:
    // T is double, or packed doubles holding two filters' runs as lanes, each
    // lane running the same operations in the same order as a scalar run.
    template <typename T>
    struct RunOf {
        T rate, o;
        T tB0, tB1, tB2, tA1, tA2;  // targets
        T b0, b1, b2, a1, a2;       // coefficients in use
        T x0, x1, x2, y0, y1, y2;

        // The offset rides along so that alternate samples cancel it.
        T glide(T current, T target) const { return current + (target - current) * rate + o; }

        T step(T x)
        {
            o = -o;
            const T xo = x + o;
            x0 = xo;
            b0 = glide(b0, tB0);
            b1 = glide(b1, tB1);
            b2 = glide(b2, tB2);
            a1 = glide(a1, tA1);
            a2 = glide(a2, tA2);
            const T y = b0 * xo + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            y0 = y;
            y2 = y1;
            y1 = y + o;
            x2 = x1;
            x1 = xo;
            return y;
        }
    };
    using Run = RunOf<double>;

#if defined(__SSE2__)
    // Two runs side by side, the left filter in the low lane.
    typedef double Lanes __attribute__((vector_size(16)));
    using PairRun = RunOf<Lanes>;

    static PairRun pairRuns(const Run& l, const Run& r)
    {
        auto lanes = [](double low, double high) { return Lanes{low, high}; };
        return {lanes(l.rate, r.rate), lanes(l.o, r.o),
                lanes(l.tB0, r.tB0), lanes(l.tB1, r.tB1), lanes(l.tB2, r.tB2), lanes(l.tA1, r.tA1), lanes(l.tA2, r.tA2),
                lanes(l.b0, r.b0), lanes(l.b1, r.b1), lanes(l.b2, r.b2), lanes(l.a1, r.a1), lanes(l.a2, r.a2),
                lanes(l.x0, r.x0), lanes(l.x1, r.x1), lanes(l.x2, r.x2), lanes(l.y0, r.y0), lanes(l.y1, r.y1),
                lanes(l.y2, r.y2)};
    }

    // The lanes' state back into two runs; the settings do not move in a run.
    static void splitRuns(const PairRun& p, Run& l, Run& r)
    {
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
    }
#endif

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
