#include "VstHost.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The host that is loading a plug-in right now: its entry calls back before
// the host knows the record's address.
thread_local VstHost* loadingHost = nullptr;

// Larger than any text a plug-in is allowed to write, so an overlong one shows.
constexpr size_t kTextBufferSize = 256;

} // namespace

VstHost::VstHost() = default;
VstHost::VstHost(Answers answers) : hostAnswers(answers) {}

VstHost::~VstHost()
{
    close();
    if (library)
        dlclose(library);
}

bool VstHost::load(const std::string& path)
{
    if (library) {
        lastError = "a plug-in is loaded already";
        return false;
    }
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        lastError = why ? why : "cannot load " + path;
        return false;
    }
    auto main = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
    entry = "VSTPluginMain";
    if (!main) {
        main = reinterpret_cast<VstPluginMainProc>(dlsym(library, "main"));
        entry = "main";
    }
    if (!main) {
        entry.clear();
        lastError = "no entry VSTPluginMain or main in " + path;
        return false;
    }
    loadingHost = this;
    AEffect* e = main(&VstHost::callback);
    loadingHost = nullptr;
    if (!e || e->magic != kEffectMagic) {
        lastError = "the entry gave no effect";
        return false;
    }
    e->resvd1 = reinterpret_cast<VstIntPtr>(this);
    aeffect = e;
    return true;
}

std::vector<VstHost::Call> VstHost::calls() const
{
    std::lock_guard guard(callLock);
    return hostCalls;
}

void VstHost::clearCalls()
{
    std::lock_guard guard(callLock);
    hostCalls.clear();
}

int VstHost::countCalls(VstInt32 opcode) const
{
    std::lock_guard guard(callLock);
    int count = 0;
    for (const Call& call : hostCalls)
        count += call.opcode == opcode;
    return count;
}

VstIntPtr VSTCALLBACK VstHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                       float opt)
{
    VstHost* host = effect && effect->resvd1 ? reinterpret_cast<VstHost*>(effect->resvd1) : loadingHost;
    if (!host)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, opt);
}

VstIntPtr VstHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt)
{
    {
        std::lock_guard guard(callLock);
        hostCalls.push_back({opcode, index, value, opt});
    }
    if (hostReaction)
        hostReaction({opcode, index, value, opt});
    switch (opcode) {
    case audioMasterVersion:
        return hostAnswers.version;
    case audioMasterGetBlockSize:
        return hostAnswers.blockSize;
    case audioMasterGetOutputLatency:
        return hostAnswers.outputLatency;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(hostAnswers.sampleRate);
    case audioMasterPinConnected:
        return hostAnswers.pinConnected;
    case audioMasterAutomate:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    default:
        return 0;
    }
}

// --- opcodes ---------------------------------------------------------------------

VstIntPtr VstHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return aeffect ? aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt) : 0;
}

void VstHost::open() { dispatch(effOpen); }

void VstHost::close()
{
    if (!aeffect)
        return;
    dispatch(effClose);
    aeffect = nullptr;
}

void VstHost::setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
void VstHost::setBlockSize(VstIntPtr size) { dispatch(effSetBlockSize, 0, size); }
void VstHost::resume() { dispatch(effMainsChanged, 0, 1); }
void VstHost::suspend() { dispatch(effMainsChanged, 0, 0); }

VstInt32 VstHost::getProgram() { return static_cast<VstInt32>(dispatch(effGetProgram)); }
void VstHost::setProgram(VstIntPtr program) { dispatch(effSetProgram, 0, program); }
std::string VstHost::getProgramName() { return text(effGetProgramName, 0); }

void VstHost::setProgramName(const char* name)
{
    dispatch(effSetProgramName, 0, 0, const_cast<char*>(name));
}

bool VstHost::getProgramNameIndexed(VstInt32 category, VstInt32 index, std::string& name)
{
    char buffer[kTextBufferSize] = {};
    const bool ok = dispatch(effGetProgramNameIndexed, index, category, buffer) != 0;
    if (ok)
        name.assign(buffer, strnlen(buffer, sizeof buffer));
    return ok;
}

float VstHost::getParameter(VstInt32 index) { return aeffect ? aeffect->getParameter(aeffect, index) : 0.0f; }

void VstHost::setParameter(VstInt32 index, float value)
{
    if (aeffect)
        aeffect->setParameter(aeffect, index, value);
}

std::string VstHost::text(VstInt32 opcode, VstInt32 index)
{
    char buffer[kTextBufferSize] = {};
    dispatch(opcode, index, 0, buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::string VstHost::parameterName(VstInt32 index) { return text(effGetParamName, index); }
std::string VstHost::parameterLabel(VstInt32 index) { return text(effGetParamLabel, index); }
std::string VstHost::parameterDisplay(VstInt32 index) { return text(effGetParamDisplay, index); }

bool VstHost::parameterProperties(VstInt32 index, VstParameterProperties& properties)
{
    return dispatch(effGetParameterProperties, index, 0, &properties) != 0;
}

VstIntPtr VstHost::getChunk(void** data, bool preset) { return dispatch(effGetChunk, preset ? 1 : 0, 0, data); }

VstIntPtr VstHost::setChunk(void* data, VstIntPtr byteSize, bool preset)
{
    return dispatch(effSetChunk, preset ? 1 : 0, byteSize, data);
}

bool VstHost::inputProperties(VstInt32 index, VstPinProperties& properties)
{
    return dispatch(effGetInputProperties, index, 0, &properties) != 0;
}

bool VstHost::outputProperties(VstInt32 index, VstPinProperties& properties)
{
    return dispatch(effGetOutputProperties, index, 0, &properties) != 0;
}

bool VstHost::setSpeakerArrangement(VstInt32 inputChannels, VstInt32 outputChannels)
{
    VstSpeakerArrangement input{};
    VstSpeakerArrangement output{};
    input.numChannels = inputChannels;
    output.numChannels = outputChannels;
    input.type = inputChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    output.type = outputChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output) != 0;
}

std::string VstHost::effectName() { return text(effGetEffectName, 0); }
std::string VstHost::vendorString() { return text(effGetVendorString, 0); }
std::string VstHost::productString() { return text(effGetProductString, 0); }
VstIntPtr VstHost::vendorVersion() { return dispatch(effGetVendorVersion); }
VstIntPtr VstHost::plugCategory() { return dispatch(effGetPlugCategory); }
VstIntPtr VstHost::vstVersion() { return dispatch(effGetVstVersion); }
VstIntPtr VstHost::canDo(const char* text) { return dispatch(effCanDo, 0, 0, const_cast<char*>(text)); }

void VstHost::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    if (aeffect && aeffect->processReplacing)
        aeffect->processReplacing(aeffect, inputs, outputs, frames);
}

void VstHost::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames)
{
    if (aeffect && aeffect->processDoubleReplacing)
        aeffect->processDoubleReplacing(aeffect, inputs, outputs, frames);
}

bool VstHost::editorRect(ERect*& rect)
{
    rect = nullptr;
    return dispatch(effEditGetRect, 0, 0, &rect) != 0 && rect;
}

bool VstHost::editorOpen(void* parent) { return dispatch(effEditOpen, 0, 0, parent) != 0; }
void VstHost::editorClose() { dispatch(effEditClose); }
void VstHost::editorIdle() { dispatch(effEditIdle); }

// --- exports -----------------------------------------------------------------------

std::vector<std::string> exportedSymbols(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    Elf64_Ehdr header;
    if (image.size() < sizeof header)
        return names;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return names;
    auto fits = [&](uint64_t offset, uint64_t size) { return offset <= image.size() && size <= image.size() - offset; };
    if (!fits(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (!fits(section.sh_offset, section.sh_size) || !fits(strings.sh_offset, strings.sh_size))
            continue;
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + section.sh_offset + at, sizeof symbol);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char* name = image.data() + strings.sh_offset + symbol.st_name;
            names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
        }
    }
    return names;
}

// fontconfig keeps pieces of its parsed configuration for the life of the
// process without a pointer LeakSanitizer can see; a hosted editor that draws
// text makes it parse them in the host's process, and they are not ours to
// free. A plug-in's own copy of this hook does not reach the program. Weak, so
// that a program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
