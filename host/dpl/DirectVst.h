// A VST 2.x plug-in called as a plain host would call it, with nothing in
// between: the reference that a render through a wrapper build is compared
// with, in tests and benchmarks.
#pragma once

#include <string>

struct AEffect;

namespace dpl {

class DirectVst
{
public:
    // Opens the plug-in at rate and announces blockSize, then switches it on.
    DirectVst(const std::string& path, float rate, long blockSize);
    ~DirectVst();
    DirectVst(const DirectVst&) = delete;
    DirectVst& operator=(const DirectVst&) = delete;

    bool IsOpen() const { return effect_ != nullptr; }
    int NumInputs() const;
    int NumOutputs() const;
    long Latency() const;
    int NumParams() const;
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    // What the dispatcher writes for a parameter text request (name, label,
    // display).
    std::string ParameterText(int opcode, int index) const;
    // In place: buffers holds one channel per input and output of the plug-in.
    void Process(float** buffers, long frames);

private:
    void* handle_ = nullptr;
    AEffect* effect_ = nullptr;
};

} // namespace dpl
