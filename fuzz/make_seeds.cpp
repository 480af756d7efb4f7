// Writes a preset file and a bank file of the factory bank into the folders
// given, and, into a third when given, the effect's chunk in both byte orders,
// as seeds for the fuzz targets.
#include <Glowmere2.h>
#include <PresetLoading.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PRESET_SEED_DIR BANK_SEED_DIR [CHUNK_SEED_DIR]\n", argv[0]);
        return 2;
    }
    Glowmere2 effect(nullptr);
    effect.setPresetNo(2);
    presetfilestruct preset{};
    bankfilestruct bank{};
    presetRecordFromEffect(effect, preset);
    bankRecordFromEffect(effect, bank);
    bool ok = writeFile(std::string(argv[1]) + "/factory.qeb", preset.bytes, sizeof preset.bytes) &&
              writeFile(std::string(argv[2]) + "/factory.qbk", bank.bytes, sizeof bank.bytes);
    if (ok && argc == 4) {
        void* data = nullptr;
        const VstInt32 size = effect.getChunk(&data, false);
        std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        ok = writeFile(std::string(argv[3]) + "/factory.chunk", chunk.data(), chunk.size());
        // The same bank as a machine of the other byte order writes it: every
        // header word and value reversed, the names as they are.
        for (size_t word = 0; word < kChunkHeaderSize; word += 4)
            mySwapBytes(&chunk[word]);
        for (int p = 0; p < kNumPresets; ++p)
            for (int v = 0; v < kNumPresetValues; ++v)
                mySwapBytes(&chunk[kChunkHeaderSize + p * sizeof(presetstruct) + kPresetNameLen + 4 * v]);
        ok = ok && writeFile(std::string(argv[3]) + "/reversed.chunk", chunk.data(), chunk.size());
    }
    return ok ? 0 : 1;
}
