// Writes saved wrapper states into the folder given, as seeds for
// fuzz_wrapper_state: a parameter form of 3 parameters and 2 programs (tag
// 0x2001 and the older 0x2000) and a chunk form of a 5-byte chunk.
#include "ByteOrder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Word(std::vector<unsigned char>& bytes, uint32_t word)
{
    bytes.resize(bytes.size() + 4);
    WriteBigEndian32(bytes.data() + bytes.size() - 4, word);
}

void Value(std::vector<unsigned char>& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Word(bytes, bits);
}

std::vector<unsigned char> ParameterForm(uint32_t tag)
{
    std::vector<unsigned char> bytes;
    Word(bytes, 3);
    Word(bytes, 2);
    for (const char* name : {"Init", "Lead"}) {
        const size_t at = bytes.size();
        bytes.resize(at + 64, 0);
        std::memcpy(bytes.data() + at, name, std::strlen(name));
        for (float value : {0.0f, 0.5f, 1.0f})
            Value(bytes, value);
    }
    Word(bytes, tag);
    Word(bytes, 1);
    return bytes;
}

std::vector<unsigned char> ChunkForm()
{
    std::vector<unsigned char> bytes {'A', 'B', 'C', 'D', 'E'};
    Word(bytes, 0x3000);
    Word(bytes, 0x3000);
    return bytes;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = WriteFile(dir + "/parameters.state", ParameterForm(0x2001)) &&
                    WriteFile(dir + "/parameters-old-tag.state", ParameterForm(0x2000)) &&
                    WriteFile(dir + "/chunk.state", ChunkForm());
    return ok ? 0 : 1;
}
