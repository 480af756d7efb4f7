// What the editor tests share: a host that records what the plug-in tells it,
// a run loop on a fake clock made current, and synthetic art at the sizes of
// the real bitmaps, each image one solid colour.
#pragma once

#include "../gui/test_support.h"

#include <Glowmere2.h>
#include <RunLoop.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace editor_testing {

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    float value;
};

// The host side of the effect: answers the version and keeps every call.
class RecordingHost
{
public:
    RecordingHost() { current() = this; }
    ~RecordingHost() { current() = nullptr; }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                         float opt)
    {
        RecordingHost* host = current();
        if (opcode == audioMasterVersion)
            return kVstVersion;
        if (!host)
            return 0;
        bool echo = false;
        std::function<void()> answer;
        {
            std::lock_guard<std::mutex> guard(host->lock);
            if (host->recording)
                host->calls.push_back({opcode, index, opt});
            echo = host->echoing && opcode == audioMasterAutomate;
            if (opcode == host->answeredOpcode)
                answer = host->answer;
        }
        // As some hosts do: the value they were told goes back to the plug-in.
        if (echo && effect)
            effect->setParameter(effect, index, opt);
        if (answer)
            answer();
        return 0;
    }
    // The calls of one opcode, oldest first.
    std::vector<HostCall> of(VstInt32 opcode)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<HostCall> out;
        for (const HostCall& c : calls)
            if (c.opcode == opcode)
                out.push_back(c);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
    }
    void setRecording(bool on)
    {
        std::lock_guard<std::mutex> guard(lock);
        recording = on;
    }
    // Answers every automation by setting the parameter to the value told.
    void setEchoing(bool on)
    {
        std::lock_guard<std::mutex> guard(lock);
        echoing = on;
    }

    // Runs `act` at each call of `opcode` (after recording it), as a host
    // that does something of its own there; an empty one does nothing.
    void setAnswer(VstInt32 opcode, std::function<void()> act)
    {
        std::lock_guard<std::mutex> guard(lock);
        answeredOpcode = opcode;
        answer = std::move(act);
    }

private:
    static RecordingHost*& current()
    {
        static RecordingHost* host = nullptr;
        return host;
    }
    std::mutex lock;
    bool recording = true;
    bool echoing = false;
    VstInt32 answeredOpcode = -1;
    std::function<void()> answer;
    std::vector<HostCall> calls;
};

// A run loop on a clock that moves only when told, current on this thread.
class FakeClockLoop
{
public:
    FakeClockLoop() : clock(std::make_shared<qeb::os::FakeClock>()), loop(clock) { loop.MakeCurrent(); }
    void advance(double seconds) { clock->Advance(seconds); }

    std::shared_ptr<qeb::os::FakeClock> clock;
    qeb::os::RunLoop loop;
};

// One bitmap of the editor's art: `images` stacked images of one colour each.
struct ArtPiece
{
    int32_t id;
    int32_t width;
    int32_t height;
    int32_t images;
};

// Every bitmap the editor loads, at the sizes of the art.
inline const std::vector<ArtPiece>& editorArt()
{
    static const std::vector<ArtPiece> art = {
        {13128, 440, 420, 1},
        {13129, 37, 40, 2}, {13130, 37, 40, 2}, {13131, 37, 40, 2}, {13186, 37, 40, 2},
        {13132, 66, 72, 3},
        {13143, 440, 120, 1},
        {13151, 128, 90, 1}, {13161, 128, 90, 1},
        {13152, 128, 21, 1}, {13162, 128, 21, 1},
        {13153, 12, 36, 3}, {13163, 12, 36, 3},
        {13171, 60, 3009, 51},
        {13172, 37, 1887, 51}, {13173, 37, 1887, 51}, {13174, 37, 1887, 51}, {13175, 37, 1887, 51},
        {13176, 37, 1887, 51}, {13177, 37, 1887, 51}, {13178, 37, 1887, 51}, {13179, 37, 1887, 51},
        {13180, 37, 1887, 51}, {13181, 37, 1887, 51},
        {19990, 37, 30, 3}, {19899, 47, 30, 3},
        {19991, 12, 42, 3}, {19992, 12, 42, 3}, {19993, 12, 42, 3}, {19994, 12, 42, 3},
        {19995, 12, 42, 3}, {19996, 12, 42, 3}, {19998, 12, 42, 3}, {19999, 12, 42, 3},
        {19997, 31, 70, 5},
    };
    return art;
}

// The colour of image k of bitmap `id`: distinct per bitmap and image.
constexpr uint32_t artColour(int32_t id, int k)
{
    return ((static_cast<uint32_t>(id) * 2654435761u) & 0xF0F0F0u) | static_cast<uint32_t>(k + 1);
}

// Registers the synthetic art for the life of a test; the background can be
// left out to see how the editor copes without it.
class SyntheticArt
{
public:
    explicit SyntheticArt(bool withBackground = true)
    {
        for (const ArtPiece& piece : editorArt()) {
            if (piece.id == 13128 && !withBackground)
                continue;
            std::vector<uint32_t> colours;
            for (int k = 0; k < piece.images; ++k)
                colours.push_back(artColour(piece.id, k));
            testing_support::registerStrip(piece.id, piece.width, piece.height / piece.images, colours);
            registered.push_back(piece.id);
        }
    }
    ~SyntheticArt()
    {
        for (int32_t id : registered)
            VSTGUI::unregisterResource(id);
    }
    SyntheticArt(const SyntheticArt&) = delete;
    SyntheticArt& operator=(const SyntheticArt&) = delete;

private:
    std::vector<int32_t> registered;
};

// The effect as a host sees it: through its record's dispatcher.
inline VstIntPtr dispatch(AudioEffect& effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0)
{
    AEffect* record = effect.getAeffect();
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

} // namespace editor_testing
