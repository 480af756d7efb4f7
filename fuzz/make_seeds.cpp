// Writes a preset file and a bank file of the factory bank into the folders
// given, as seeds for the fuzz targets.
#include <Glowmere2.h>
#include <PresetLoading.h>

#include <cstdio>
#include <string>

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PRESET_SEED_DIR BANK_SEED_DIR\n", argv[0]);
        return 2;
    }
    Glowmere2 effect(nullptr);
    effect.setPresetNo(2);
    presetfilestruct preset{};
    bankfilestruct bank{};
    presetRecordFromEffect(effect, preset);
    bankRecordFromEffect(effect, bank);
    const bool ok = writeFile(std::string(argv[1]) + "/factory.qeb", preset.bytes, sizeof preset.bytes) &&
                    writeFile(std::string(argv[2]) + "/factory.qbk", bank.bytes, sizeof bank.bytes);
    return ok ? 0 : 1;
}
