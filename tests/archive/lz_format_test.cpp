// LZ blocks, scrambling, keys, code pages and name keys: the byte work under
// the archive reader.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_reader.h"
#include "archive/codepage.h"
#include "archive_writer.h"

namespace {

using archive::lzDecode;

// Builds a block: the decoded size and the encoded size as 4 little-endian bytes each, the escape
// byte, then the body. The encoded size counts the 9-byte head, so a 5-byte body gives 14.
std::vector<uint8_t> block(uint32_t decodedSize, uint8_t escape, std::vector<uint8_t> body) {
    const uint32_t encoded = static_cast<uint32_t>(body.size() + 9);
    std::vector<uint8_t> b(encoded);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(decodedSize >> (8 * i));
        b[4 + i] = static_cast<uint8_t>(encoded >> (8 * i));
    }
    b[8] = escape;
    for (std::size_t i = 0; i < body.size(); ++i) b[9 + i] = body[i];
    return b;
}

std::vector<uint8_t> decode(const std::vector<uint8_t>& b) {
    // A null output pointer asks only for the decoded size. A negative result marks a block the
    // decoder refuses.
    const int64_t size = lzDecode(b.data(), b.size(), nullptr, SIZE_MAX);
    // Returns two bytes that equal no expected output, so a refused block fails the comparison
    // instead of matching an empty result.
    if (size < 0) return {0xDE, 0xAD};
    std::vector<uint8_t> out(static_cast<std::size_t>(size));
    // The writing pass must report the same size as the sizing pass.
    EXPECT_EQ(lzDecode(b.data(), b.size(), out.data(), out.size()), size);
    return out;
}

struct LzCase {
    const char* what;
    uint8_t escape;
    std::vector<uint8_t> body;
    std::vector<uint8_t> expected;
};

// In these blocks, after the escape, k selects the length as (k >> 3) + 4; bit 2 adds a length
// byte; k & 3 is the kind. Kinds 0 to 2 read one to three distance bytes, stored as back-offset
// minus one, and kind 3 repeats the previous offset.
TEST(LzDecode, TokensDecodeAsDefined) {
    const std::vector<LzCase> cases = {
        {"worked example ABABABA", 0xF0, {0x41, 0x42, 0xF0, 0x08, 0x01}, {'A', 'B', 'A', 'B', 'A', 'B', 'A'}},
        {"escape pair is one literal escape", 0x05, {0x05, 0x05, 0x41}, {0x05, 0x41}},
        // With escape 0x05 the code 0x09 stands for k = 8: length 5, one
        // distance byte.
        {"code above the escape is taken one lower", 0x05, {0x41, 0x42, 0x05, 0x09, 0x01}, {'A', 'B', 'A', 'B', 'A', 'B', 'A'}},
        // k = 3: length 4, kind 3 with no previous reference: back-offset 1.
        {"first repeated-offset token repeats the last byte", 0xF0, {0x7A, 0xF0, 0x03}, {'z', 'z', 'z', 'z', 'z'}},
        // First a reference with distance byte 6 (back 7), then kind 3: back 8.
        {"repeated-offset token counts one further back", 0xF0,
         {'1', '2', '3', '4', '5', '6', '7', '8', 0xF0, 0x00, 0x06, 0xF0, 0x03},
         {'1', '2', '3', '4', '5', '6', '7', '8', '2', '3', '4', '5', '5', '6', '7', '8'}},
        // k = 12 (bit 2 set): length ((12 >> 3) | (e << 5)) + 4 = 1 | 32 + 4 = 37.
        {"length byte extends the length", 0xF0, {'x', 0xF0, 0x0C, 0x01, 0x00}, std::vector<uint8_t>(38, 'x')},
        // Kinds 1 and 2: two and three distance bytes.
        {"two-byte distance", 0xF0, {'a', 'b', 'c', 'd', 0xF0, 0x01, 0x03, 0x00}, {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'}},
        {"three-byte distance", 0xF0, {'a', 'b', 'c', 'd', 0xF0, 0x02, 0x03, 0x00, 0x00}, {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'}},
        {"empty body", 0x00, {}, {}},
    };
    for (const LzCase& c : cases) {
        // The head's decoded size is taken from the expected output, so the decoder's size check
        // always agrees.
        const auto b = block(static_cast<uint32_t>(c.expected.size()), c.escape, c.body);
        EXPECT_EQ(decode(b), c.expected) << c.what;
    }
}

TEST(LzDecode, NoOutputBufferGivesTheSizeAndWritesNothing) {
    const auto b = block(7, 0xF0, {0x41, 0x42, 0xF0, 0x08, 0x01});
    // lzDecodedSize reads the size from the head without decoding the body.
    EXPECT_EQ(archive::lzDecodedSize(b.data(), b.size()), 7);
    EXPECT_EQ(lzDecode(b.data(), b.size(), nullptr, 7), 7);
}

TEST(LzDecode, UnsoundBlocksAreRefusedWithinTheirBuffers) {
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        std::size_t capacity;
    };
    // Overwrites only the encoded-size field, so that a block which is otherwise sound fails the
    // encoded-size checks alone.
    auto withEncoded = [](std::vector<uint8_t> b, uint32_t encoded) {
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(encoded >> (8 * i));
        return b;
    };
    // "Reference before the output" asks for back 5 with one byte written. "Distance bytes
    // missing" is kind 2, which needs three distance bytes but gets one.
    const std::vector<Bad> cases = {
        {"reference before the output", block(5, 0xF0, {0x41, 0xF0, 0x08, 0x04}), 64},
        {"repeated-offset token with nothing written", block(4, 0xF0, {0xF0, 0x03}), 64},
        {"escape at the end of the body", block(1, 0xF0, {0x41, 0xF0}), 64},
        {"length byte missing", block(1, 0xF0, {0x41, 0xF0, 0x0C}), 64},
        {"distance bytes missing", block(1, 0xF0, {0x41, 0x42, 0xF0, 0x02, 0x01}), 64},
        {"output past the buffer", block(7, 0xF0, {0x41, 0x42, 0xF0, 0x08, 0x01}), 6},
        {"literal past the buffer", block(3, 0xF0, {1, 2, 3, 4}), 3},
        {"encoded size past the bytes given", withEncoded(block(1, 0xF0, {0x41}), 200), 64},
        {"encoded size below the head", withEncoded(block(1, 0xF0, {0x41}), 8), 64},
        {"head cut short", {1, 2, 3}, 64},
    };
    for (const Bad& c : cases) {
        std::vector<uint8_t> out(c.capacity);
        EXPECT_EQ(lzDecode(c.bytes.data(), c.bytes.size(), out.data(), out.size()), -1) << c.what;
        // The sizing pass checks the same limits against the capacity as the writing pass, so a
        // bad block fails even without an output buffer.
        EXPECT_EQ(lzDecode(c.bytes.data(), c.bytes.size(), nullptr, c.capacity), -1) << c.what;
    }
}

TEST(LzDecode, EncoderRoundTripsAllKindsOfData) {
    // A fixed seed makes the noise, and so every encoded form, the same on each run.
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    std::vector<uint8_t> noise(50000);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    inputs.push_back(noise);
    // A single token covers at most (255 >> 3 | 255 << 5) + 4 = 8191 + 4 = 8195 bytes, so this run
    // needs many tokens.
    inputs.push_back(std::vector<uint8_t>(100000, 0x00));  // one long run, lengths past 8195
    std::vector<uint8_t> everyByte;
    for (int r = 0; r < 40; ++r)
        for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<uint8_t>(b));  // the escape occurs too
    inputs.push_back(everyByte);
    std::vector<uint8_t> text;
    const std::string words[] = {"boss ", "bullet ", "band ", "threshold ", "rise "};
    for (int i = 0; i < 30000; ++i) {
        const std::string& w = words[random() % 5];
        text.insert(text.end(), w.begin(), w.end());
    }
    inputs.push_back(text);
    std::vector<uint8_t> farRepeat(noise.begin(), noise.begin() + 20000);
    farRepeat.insert(farRepeat.end(), noise.begin(), noise.begin() + 20000);
    std::vector<uint8_t> wide(noise);
    wide.insert(wide.end(), noise.begin(), noise.end());
    // Offsets of 100000 do not fit two distance bytes, which reach back at most 65536.
    wide.insert(wide.end(), noise.begin(), noise.end());  // repeats 50000 and 100000 bytes back
    inputs.push_back(farRepeat);
    inputs.push_back(wide);

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto encoded = archive_pack::lzEncode(inputs[i].data(), inputs[i].size());
        EXPECT_EQ(decode(encoded), inputs[i]) << "input " << i;
    }
    // Five repeated words must shrink below a third of their size.
    EXPECT_LT(archive_pack::lzEncode(text.data(), text.size()).size(), text.size() / 3);
}

TEST(Scrambling, KeyFollowsTheStreamPosition) {
    const archive::ArchiveKey key = archive::deriveArchiveKey(nullptr);
    std::vector<uint8_t> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    auto scrambled = data;
    // Byte i is XORed with the key byte at (start + i) % 12, where start is 5 here. The check
    // below recomputes this for each byte.
    archive::scrambleXor(scrambled.data(), scrambled.size(), 5, key);
    for (std::size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(scrambled[i], data[i] ^ key[(5 + i) % 12]) << i;
    }
    // A part descrambles on its own at its own position.
    auto part = std::vector<uint8_t>(scrambled.begin() + 31, scrambled.begin() + 60);
    // The slice starts at index 31 of a stream that began at 5, so its own position is 36.
    archive::scrambleXor(part.data(), part.size(), 36, key);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin() + 31));
    // Positions past 32 bits keep counting modulo 12.
    uint8_t one = 0;
    archive::scrambleXor(&one, 1, 0x100000005ull, key);
    // 2^32 mod 12 is 4, so position 0x100000005 uses key[(4 + 5) % 12], which is key[9].
    EXPECT_EQ(one, key[0x100000005ull % 12]);
}

TEST(Keys, KeyStringsAndTheFallbackGiveDifferentKeys) {
    const auto builtIn = archive::deriveArchiveKey(nullptr);
    // An empty string and nullptr both give the built-in key.
    EXPECT_EQ(archive::deriveArchiveKey(""), builtIn);  // an empty string counts as none
    EXPECT_NE(archive::deriveArchiveKey("abc"), builtIn);
    // A string of 12 bytes or more gives its first 12.
    EXPECT_EQ(archive::deriveArchiveKey("0123456789AB"), archive::deriveArchiveKey("0123456789ABCDEF"));
    // Repeated from its start: "ab" fills like "abababababab".
    EXPECT_EQ(archive::deriveArchiveKey("ab"), archive::deriveArchiveKey("abababababab"));
    const auto fallback = archive::fallbackArchiveKey();
    // Every byte of the fallback key is the same.
    for (uint8_t b : fallback) EXPECT_EQ(b, fallback[0]);
    // An archive under the fallback key must not show the magic under the
    // primary one.
    EXPECT_NE(builtIn[0], fallback[0]);
    EXPECT_NE(builtIn[1], fallback[1]);
}

TEST(CodePages, OutsideTheTableReadAs932) {
    struct Case {
        int version;
        uint64_t raw;
        int expected;
    };
    // Before version 4 the page is always 932. From version 4 on, listed pages pass through and
    // others, such as 32765, 0 and 437, become 932. In version 6 the field is 64 bits wide, and a
    // value with high bits set also becomes 932.
    const Case cases[] = {
        {3, 65001, 932},  {4, 65001, 65001}, {4, 32765, 932}, {4, 0, 932},      {5, 437, 932},
        {5, 1252, 1252},  {6, 949, 949},     {6, 32764, 32764}, {6, (1ull << 32) | 65001, 932},
    };
    for (const Case& c : cases) EXPECT_EQ(archive::nameCodePageOf(c.version, c.raw), c.expected) << c.raw;
}

TEST(CodePages, Utf8TravelsLosslesslyThroughUtf16) {
    // Invalid UTF-8, a lone surrogate encoded as bytes, and a four-byte character must all come
    // back byte for byte.
    const std::string texts[] = {"dat/image/x.png", "曲/キラ.mp3", "\xff\xfe raw \x80 bytes", "\xed\xa0\x80", "😀"};
    for (const std::string& t : texts) EXPECT_EQ(archive::utf16ToUtf8(archive::utf8ToUtf16(t)), t);
    std::string sjis;
    ASSERT_TRUE(archive::utf16ToCodePage(932, archive::utf8ToUtf16("ソ"), sjis));
    EXPECT_EQ(sjis, "\x83\x5C");  // a trail byte 0x5C
    std::string latin;
    // Code page 1252 cannot write this character, so the conversion reports failure.
    EXPECT_FALSE(archive::utf16ToCodePage(1252, archive::utf8ToUtf16("ソ"), latin));
    std::u16string back;
    ASSERT_TRUE(archive::codePageToUtf16(932, sjis, back));
    EXPECT_EQ(archive::utf16ToUtf8(back), "ソ");
}

// Only the code page of the archive record matters to makeNameKey here. Each call must succeed.
archive::NameKey keyOf(int codePage, const std::string& bytes, std::size_t* consumed = nullptr) {
    archive::OpenArchive a;
    a.codePage = codePage;
    archive::NameKey key;
    EXPECT_EQ(archive::makeNameKey(a, key, bytes, consumed), 0);
    return key;
}

TEST(NameKeys, WordsChecksumAndUpperCase) {
    const archive::NameKey four = keyOf(932, "abcd");
    // A 4-byte name plus its zero padding fills 8 bytes, which is two 4-byte words.
    EXPECT_EQ(four.wordCount, 2);  // four zero bytes follow a 4-byte name
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(four.upperName), 8), std::string("ABCD\0\0\0\0", 8));
    // The checksum is the sum of the upper-cased bytes: 65 + 66 + 67 + 68 = 266.
    EXPECT_EQ(four.checkSum, 'A' + 'B' + 'C' + 'D');

    const archive::NameKey empty = keyOf(932, "");
    // Even an empty name takes one word of zeros.
    EXPECT_EQ(empty.wordCount, 1);
    EXPECT_EQ(empty.checkSum, 0);

    std::size_t consumed = 0;
    const archive::NameKey first = keyOf(932, "image\\Player.PNG", &consumed);
    // The key covers only the first component: "image" is 5 bytes, and the backslash stops it
    // there.
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.upperName)), "IMAGE");

    // Shift-JIS: the trail byte 0x5C is no separator, a trail byte in a-z is
    // not upper-cased, and a letter outside a-z keeps its value.
    const archive::NameKey k = keyOf(932, std::string("\x83\x5C\x83\x61x", 5), &consumed);
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(k.upperName), 5), std::string("\x83\x5C\x83\x61X", 5));

    // UTF-16: letters are units, upper-cased as units.
    const std::string utf16("a\0/\0b\0", 6);
    const archive::NameKey w = keyOf(1200, utf16, &consumed);
    // The '/' unit ends the component after 2 bytes. One word holds 'A' and its padding.
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(w.wordCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.upperName), 4), std::string("A\0\0\0", 4));

    // A component longer than the key holds is refused, not written past it.
    archive::OpenArchive a;
    a.codePage = 932;
    archive::NameKey tooLong;
    // 1023 bytes plus a terminating zero fill 1024 bytes, which is 256 words. 1024 bytes leave no
    // room for the zero and are refused.
    EXPECT_EQ(archive::makeNameKey(a, tooLong, std::string(1024, 'q')), -1);
    EXPECT_EQ(archive::makeNameKey(a, tooLong, std::string(1023, 'q')), 0);
    EXPECT_EQ(tooLong.wordCount, 256);
}

}  // namespace
