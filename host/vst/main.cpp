// vst-host PATH: loads a VST 2.x plug-in file and prints what a host shows of it.
// vst-host --editor SECONDS [--screenshot FILE.png] [--idle HZ] PATH: shows its
// editor in a window of its own while a test tone runs through it.
#include "EditorWindow.h"
#include "TestTone.h"
#include "VstHost.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Spells the id from its highest byte down, with '?' for a byte outside printable ASCII:
// 0x41420043 becomes "AB?C". The cast to unsigned keeps the sign bit out of the shift.
std::string fourCC(VstInt32 id)
{
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xff);
        code += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return code;
}

// The raw value comes first, so bits that have no name in the table can still be seen.
void printFlags(VstInt32 flags)
{
    struct Flag { VstInt32 bit; const char* name; };
    const Flag names[] = {
        {effFlagsHasEditor, "has-editor"},         {effFlagsCanReplacing, "can-replacing"},
        {effFlagsProgramChunks, "program-chunks"}, {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no-sound-in-stop"}, {effFlagsCanDoubleReplacing, "can-double-replacing"},
    };
    std::printf("flags:          0x%x", static_cast<unsigned>(flags));
    for (const Flag& f : names)
        if (flags & f.bit)
            std::printf(" %s", f.name);
    std::printf("\n");
}

// Asks the host for each pin in turn; one it gets no properties for still gets a line, so the
// numbering has no gaps. A count of zero or less prints nothing.
void printPins(VstHost& host, const char* kind, VstInt32 count, bool input)
{
    for (VstInt32 i = 0; i < count; ++i) {
        VstPinProperties pin{};
        const bool ok = input ? host.inputProperties(i, pin) : host.outputProperties(i, pin);
        // The precision bounds the read to the label's maximum length, even if the plug-in left
        // out the terminator.
        if (ok)
            std::printf("%s %d:        \"%.*s\" flags %d\n", kind, i, kVstMaxLabelLen, pin.label, pin.flags);
        else
            std::printf("%s %d:        (no properties)\n", kind, i);
    }
}

// Exit codes beyond 0 (done) and 1 (the file gave no effect).
constexpr int kUsage = 2;
// The editor did not open for some reason other than a missing display.
constexpr int kNoEditor = 3;
// Covers a display that could not be reached at the start as well as one lost while the editor
// ran.
constexpr int kNoDisplay = 4;
// Either the window could not be captured or the PNG could not be written.
constexpr int kScreenshotFailed = 5;

// The effect and the test tone are both given this rate and the block size below, so a change here
// reaches both.
constexpr float kSampleRate = 44100.0f;
constexpr VstInt32 kBlockSize = 512;

// What the command line asked for. An empty editorSeconds selects the printed report, a set one
// the editor, even when it is 0.
struct Options
{
    std::string path;
    std::optional<double> editorSeconds;
    std::string screenshot;
    double idleHz = EditorWindow::kDefaultIdleHz;
};

// Accepts text only when strtod consumes all of it: "1.5" passes, while "1.5s", an empty word,
// "nan", "inf" and anything below least give nullopt. errno is cleared first because strtod sets
// it on a range error but does not reset it on success.
std::optional<double> number(const char* text, double least)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value < least)
        return std::nullopt;
    return value;
}

// Gives nullopt for anything it cannot accept, which main answers with the usage line. Options and
// the path may come in any order, and a repeated option takes its last value.
std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option that is the last word has no value, fails this test and ends in the final
        // else, since a word starting with "--" is not taken as the path.
        if (word == "--editor" && hasValue) {
            options.editorSeconds = number(argv[++i], 0.0);
            if (!options.editorSeconds)
                return std::nullopt;
        } else if (word == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (word == "--idle" && hasValue) {
            const std::optional<double> hz = number(argv[++i], 0.1);
            // The accepted idle rate runs from 0.1 to 1000, both ends included.
            if (!hz || *hz > 1000.0)
                return std::nullopt;
            options.idleHz = *hz;
        } else if (options.path.empty() && !word.starts_with("--")) {
            // Only the first plain word becomes the path; a second one is refused below.
            options.path = word;
        } else {
            return std::nullopt;
        }
    }
    // A screenshot needs an editor to capture, so asking for one without --editor is a usage
    // error.
    if (options.path.empty() || (!options.editorSeconds && !options.screenshot.empty()))
        return std::nullopt;
    return options;
}

// Opens the editor, runs it with the test tone, takes the screenshot, closes.
int showEditor(VstHost& host, const Options& options)
{
    // Both ways out of this function pair this with suspend(), and the caller closes the effect
    // only afterwards.
    host.resume();
    std::string error;
    EditorWindow::Failure why = EditorWindow::Failure::None;
    std::unique_ptr<EditorWindow> window = EditorWindow::open(host, host.effectName(), &error, &why);
    if (!window) {
        std::fprintf(stderr, "vst-host: %s\n", error.c_str());
        host.suspend();
        return why == EditorWindow::Failure::NoDisplay ? kNoDisplay : kNoEditor;
    }
    const ERect& r = window->editorRect();
    std::printf("editor:         %d x %d (rect top %d left %d bottom %d right %d) in X11 window 0x%x\n",
                window->width(), window->height(), r.top, r.left, r.bottom, r.right, window->window());
    // Output to a pipe or file is buffered in full, so without the flush a reader would not get
    // the window id while the editor is still up.
    std::fflush(stdout);
    TestTone tone(host, kSampleRate, kBlockSize);
    tone.start();
    window->run(*options.editorSeconds, options.idleHz);
    int result = 0;
    // A display that went away still gets the editor closed, the audio
    // stopped and the effect closed below; only the screenshot is beyond reach.
    const bool lost = window->displayLost();
    if (lost) {
        std::fprintf(stderr, "vst-host: the X display went away\n");
        result = kNoDisplay;
    } else if (!options.screenshot.empty()) {
        // Taken before closeEditor(), while the editor is still in the window. An empty image
        // skips the PNG step, so error holds the reason from whichever of the two steps failed.
        const RgbImage image = window->capture(&error);
        if (image.empty() || !image.writePng(options.screenshot, &error)) {
            std::fprintf(stderr, "vst-host: %s\n", error.c_str());
            result = kScreenshotFailed;
        } else {
            std::printf("screenshot:     %s (%d x %d)\n", options.screenshot.c_str(), image.width, image.height);
        }
    }
    window->closeEditor();
    tone.stop();
    // Read after stop(), so that the printed count is the final one.
    std::printf("audio:          %lld blocks of %d samples\n", static_cast<long long>(tone.blocksProcessed()),
                kBlockSize);
    // The count has to be fetched before reset() destroys the window object that holds it.
    const int errors = window->xErrors();
    window.reset();
    host.suspend();
    if (!lost)
        std::printf("closed:         editor and window; %d X errors\n", errors);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--editor SECONDS [--screenshot FILE.png] [--idle HZ]] PLUGIN.so\n", argv[0]);
        return kUsage;
    }
    VstHost host;
    // Nothing has been opened at this point, so this exit needs no close().
    if (!host.load(options->path)) {
        std::fprintf(stderr, "vst-host: %s\n", host.error().c_str());
        return 1;
    }
    host.open();
    // Rate and block size are set before showEditor resumes the effect, since a VST 2.x effect
    // expects them to change only while it is suspended.
    host.setSampleRate(kSampleRate);
    host.setBlockSize(kBlockSize);
    AEffect* e = host.effect();
    if (options->editorSeconds) {
        // The editor window is already destroyed when this returns, so close() does not pull the
        // effect out from under it.
        const int result = showEditor(host, *options);
        host.close();
        return result;
    }

    std::printf("file:           %s\n", options->path.c_str());
    std::printf("entry:          %s\n", host.entryName().c_str());
    std::printf("effect name:    %s\n", host.effectName().c_str());
    std::printf("product:        %s\n", host.productString().c_str());
    std::printf("vendor:         %s\n", host.vendorString().c_str());
    std::printf("vendor version: %ld\n", static_cast<long>(host.vendorVersion()));
    // Shown as text and as hex, because the text loses each byte that was replaced by '?'.
    std::printf("unique ID:      '%s' (0x%08X)\n", fourCC(e->uniqueID).c_str(), static_cast<unsigned>(e->uniqueID));
    std::printf("category:       %ld\n", static_cast<long>(host.plugCategory()));
    std::printf("VST version:    %ld\n", static_cast<long>(host.vstVersion()));
    printFlags(e->flags);
    std::printf("inputs:         %d\noutputs:        %d\n", e->numInputs, e->numOutputs);
    std::printf("programs:       %d\nparameters:     %d\n", e->numPrograms, e->numParams);
    std::printf("initial delay:  %d\n", e->initialDelay);
    printPins(host, "input ", e->numInputs, true);
    printPins(host, "output", e->numOutputs, false);
    std::printf("parameters:\n");
    for (VstInt32 i = 0; i < e->numParams; ++i)
        std::printf("  %3d  %-16s %-12s [%s]\n", i, host.parameterName(i).c_str(), host.parameterDisplay(i).c_str(),
                    host.parameterLabel(i).c_str());
    std::printf("program:        \"%s\"\n", host.getProgramName().c_str());
    // The chunk is requested only from an effect that announces chunk support. The call needs
    // somewhere to put the data pointer, but only the size is printed and the memory is not freed
    // here.
    if (e->flags & effFlagsProgramChunks) {
        void* data = nullptr;
        std::printf("chunk:          %ld bytes\n", static_cast<long>(host.getChunk(&data)));
    } else {
        std::printf("chunk:          none (programs are not chunks)\n");
    }
    // Comes last because the report above reads through e and queries the loaded effect up to
    // here.
    host.close();
    return 0;
}
