// Seed corpora for the fuzz targets, made by our own packer: archives of
// every version, both keys, raw and LZ members and several code pages, and
// LZ blocks of a few kinds of data.
#include <cstdio>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace {

// Copies the string's characters, without a terminator, into a byte vector; it fills both an
// archive member and an LZ input.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

// Exits with 2 on a wrong argument count and with 1 when the packer refuses any combination; seeds
// written before that refusal stay on disk.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <lz corpus dir> <archive corpus dir>\n");
        return 2;
    }
    const std::string lzDir = argv[1], archiveDir = argv[2];
    std::vector<uint8_t> text;
    // Sixty lines whose digit cycles 0 to 8, so the same lines come back and give the LZ coder
    // long matches; i = 10, for example, gives "rise 1 band threshold".
    for (int i = 0; i < 60; ++i) {
        const std::string line = "rise " + std::to_string(i % 9) + " band threshold\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    std::vector<uint8_t> ramp(700);
    // Since 31 is odd, i * 31 mod 256 walks through all 256 byte values before repeating, so
    // matches exist only at a distance of 256; i = 9 gives 279 mod 256 = 23.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 31 % 256);
    // These names match entries of kInnerPaths, so the archive target's lookups find real members;
    // EMPTY tries a member of no bytes.
    const std::vector<archive_pack::PackFile> files = {
        {"A.TXT", bytes("raw member, stored as it is"), true},
        {"DIR/B.TXT", text},
        {"DIR/SUB/C.BIN", ramp},
        {"EMPTY", {}},
    };
    int count = 0;
    // Versions 0 to 3 take only code page 932, giving 4 x 2 x 2 = 16 archives; versions 4 to 6
    // take all three pages, giving 36 more, 52 in all, named seed0 to seed51.
    for (int version = 0; version <= 6; ++version) {
        for (int key = 0; key < 2; ++key) {
            for (int compress = 0; compress < 2; ++compress) {
                for (uint64_t codePage : {uint64_t{932}, uint64_t{65001}, uint64_t{1200}}) {
                    if (version < 4 && codePage != 932) continue;
                    archive_pack::PackOptions o;
                    o.version = version;
                    o.key = key ? archive_pack::KeyChoice::Fallback : archive_pack::KeyChoice::Primary;
                    o.compress = compress != 0;
                    o.codePage = codePage;
                    archive_pack::PackedArchive packed;
                    if (!archive_pack::buildArchive(files, o, packed)) return 1;
                    archive_pack::writeBytes(archiveDir + "/seed" + std::to_string(count++) + ".DXA", packed.bytes);
                }
            }
        }
    }
    // An empty block, a short repeat that overlaps itself, the text, the ramp and a 9000-byte run
    // of one value; they are written as lz0 to lz4.
    const std::vector<std::vector<uint8_t>> lzInputs = {{}, bytes("ABABABABABA"), text, ramp, std::vector<uint8_t>(9000, 7)};
    for (std::size_t i = 0; i < lzInputs.size(); ++i) {
        archive_pack::writeBytes(lzDir + "/lz" + std::to_string(i), archive_pack::lzEncode(lzInputs[i].data(), lzInputs[i].size()));
    }
    return 0;
}
