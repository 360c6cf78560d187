// Sounds decode from archive members as they do from plain files, read a
// piece at a time through the layer, stored raw or compressed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_test_util.h"
#include "platform/detail/audio_pcm.h"

namespace {

using namespace archive_test;

std::vector<uint8_t> wavOfRamp(int frames) {
    std::vector<uint8_t> samples;
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(i * 7 - 30000);
        samples.push_back(static_cast<uint8_t>(s & 0xff));
        samples.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
    }
    std::vector<uint8_t> v = bytesOf("RIFF");
    auto put32 = [&v](uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    // RIFF size counts everything after its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header make the 36, plus the sample bytes.
    put32(static_cast<uint32_t>(36 + samples.size()));
    for (char c : std::string("WAVEfmt ")) v.push_back(static_cast<uint8_t>(c));
    put32(16);
    put32(1 | (1u << 16));  // integer PCM, one channel
    put32(22050);
    // Byte rate is sample rate times the 2 bytes of one mono 16-bit frame.
    put32(22050 * 2);
    put32(2 | (16u << 16));  // two bytes a frame, 16 bits
    for (char c : std::string("data")) v.push_back(static_cast<uint8_t>(c));
    put32(static_cast<uint32_t>(samples.size()));
    v.insert(v.end(), samples.begin(), samples.end());
    return v;
}

// Reads the drum from GAME_DATA_DIR, or the current folder when unset; if the file cannot be
// opened the stream yields nothing and the vector is empty.
std::vector<uint8_t> standInDrum() {
    const char* root = std::getenv("GAME_DATA_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/dat/sound/taikofuti.mp3", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundMember, DecodesFromRawAndCompressedMembersAsFromThePlainFile) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sounds = {{"ramp.wav", wavOfRamp(70000)}};
    // The drum is tested only when its file was found, so the ramp alone always runs.
    if (const std::vector<uint8_t> drum = standInDrum(); !drum.empty()) sounds.push_back({"drum.mp3", drum});
    // Each pass builds a fresh work folder and archive, first with members stored raw, then
    // compressed.
    for (const bool compress : {false, true}) {
        WorkFolder work;
        std::vector<archive_pack::PackFile> files;
        for (const auto& [name, bytes] : sounds) {
            files.push_back({name, bytes});
            writeFile(work / ("plain/" + name), bytes);
        }
        archive_pack::PackOptions options;
        options.compress = compress;
        packTo(work / "song.DXA", files, options);
        for (const auto& [name, bytes] : sounds) {
            SCOPED_TRACE(testing::Message() << name << (compress ? ", compressed" : ", raw"));
            const auto plain = platform::detail::decodeSoundPath((work / ("plain/" + name)).c_str());
            // The member is named as a path under a folder called like the archive's stem, "song",
            // beside "song.DXA".
            const auto member = platform::detail::decodeSoundPath((work / ("song/" + name)).c_str());
            ASSERT_TRUE(plain);
            ASSERT_TRUE(member);
            EXPECT_EQ(member->frames, plain->frames);
            // Decoded sample bytes must match exactly, not only the frame count.
            EXPECT_TRUE(member->bytes == plain->bytes);
        }
    }
}

}  // namespace
