// The HUD's face: a freely licensed Debian font renamed to the face name the
// game asks for. Only the naming changes (plus the weight flags, so the face
// calls itself Regular throughout); the copyright and licence records of the
// source font are kept. Table checksums and the whole-file checksum are made
// anew so the file stays valid.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "internal.h"
#include "output.h"
#include "standins.h"

namespace standins {
namespace {

// Big-endian reads and writes, the byte order of every font field used here; they do no bounds
// checks, so each caller keeps `at` within the buffer.
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(get16(b, at)) << 16 | get16(b, at + 2);
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<uint16_t>(v));
}
void append16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Sum of big-endian 32-bit words, the last one padded with zeros.
uint32_t tableChecksum(const std::vector<uint8_t>& data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        // A trailing partial word is filled with zero bytes, so a 5-byte table sums its first four
        // bytes as one word plus its fifth byte times 2^24; the sum wraps modulo 2^32.
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < data.size() ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

// One entry of the name table; the four keys are also the sort order used before writing.
struct NameRecord {
    uint16_t platform, encoding, language, id;
    std::vector<uint8_t> text;  // already in the record's encoding
};

// Bytes as they are, for the Macintosh Roman records.
std::vector<uint8_t> latin(const std::string& s) { return {s.begin(), s.end()}; }
// Each byte becomes a 16-bit unit with a zero high byte, which is only right for ASCII text.
std::vector<uint8_t> utf16be(const std::string& ascii) {
    std::vector<uint8_t> out;
    for (char ch : ascii) append16(out, static_cast<uint8_t>(ch));
    return out;
}

// Rebuilds a format-0 name table: keeps the source records with ids 0, 5, 13 and 14, adds the face
// and style names for both platforms, then sorts and lays out records and strings afresh. It fails
// only when the table is shorter than its 6-byte header.
bool buildNameTable(const std::vector<uint8_t>& old, std::vector<uint8_t>& out, std::string& error) {
    if (old.size() < 6) {
        error = "source font has a broken name table";
        return false;
    }
    // Header fields are format, record count and the offset of string storage from the table
    // start; records are 12 bytes each after the header.
    const uint16_t count = get16(old, 2), storage = get16(old, 4);
    std::vector<NameRecord> records;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = 6 + 12u * i;
        // A count larger than the table can hold stops reading instead of running past the end.
        if (at + 12 > old.size()) break;
        NameRecord r{get16(old, at), get16(old, at + 2), get16(old, at + 4), get16(old, at + 6), {}};
        const size_t len = get16(old, at + 8), off = storage + get16(old, at + 10);
        // Keep the copyright, version and licence texts of the source font.
        if (r.id != 0 && r.id != 5 && r.id != 13 && r.id != 14) continue;
        // Records whose text lies outside the table are dropped rather than failing.
        if (off + len > old.size()) continue;
        r.text.assign(old.begin() + off, old.begin() + off + len);
        records.push_back(std::move(r));
    }
    const std::string face = kFontFaceName;
    // Seven ids, each written once for Macintosh and once for Windows, so 14 records are added to
    // the kept ones.
    const std::pair<uint16_t, std::string> names[] = {
        {1, face}, {2, "Regular"}, {3, face}, {4, face}, {6, face}, {16, face}, {17, "Regular"}};
    for (const auto& [id, text] : names) {
        records.push_back({1, 0, 0, id, latin(text)});          // Macintosh, Roman, English
        records.push_back({3, 1, 0x409, id, utf16be(text)});    // Windows, Unicode BMP, English (US)
    }
    // Platform, encoding, language, then id is the order the format asks of name records.
    std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    out.clear();
    append16(out, 0);
    append16(out, static_cast<uint16_t>(records.size()));
    // Strings begin right after the records, e.g. 20 records put storage at 6 + 240 = 246; each
    // record's text is stored separately, its offset counted from there.
    append16(out, static_cast<uint16_t>(6 + 12 * records.size()));
    std::vector<uint8_t> strings;
    for (const NameRecord& r : records) {
        append16(out, r.platform);
        append16(out, r.encoding);
        append16(out, r.language);
        append16(out, r.id);
        append16(out, static_cast<uint16_t>(r.text.size()));
        append16(out, static_cast<uint16_t>(strings.size()));
        strings.insert(strings.end(), r.text.begin(), r.text.end());
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return true;
}

}  // namespace

// Copies every table, replaces name, patches head and OS/2, then writes a new directory with the
// tables in tag order, each 4-byte aligned, and fixes the whole-file checksum.
bool renameFont(const std::vector<uint8_t>& src, std::vector<uint8_t>& out, std::string& error) {
    // Accepts the two sfnt version values allowed for TrueType outlines; the output always carries
    // 0x00010000.
    if (src.size() < 12 || (get32(src, 0) != 0x00010000u && get32(src, 0) != 0x74727565u)) {
        error = "source font is not a TrueType font";
        return false;
    }
    const uint16_t numTables = get16(src, 4);
    // The directory is a 12-byte header plus 16 bytes per table, and all of it must lie in the
    // file.
    if (12 + 16u * numTables > src.size()) {
        error = "source font has a broken table directory";
        return false;
    }
    std::map<uint32_t, std::vector<uint8_t>> tables;  // ordered by tag, as the directory must be
    for (uint16_t i = 0; i < numTables; ++i) {
        const size_t rec = 12 + 16u * i;
        const uint32_t tag = get32(src, rec), off = get32(src, rec + 8), len = get32(src, rec + 12);
        // Widened to 64 bits so offset plus length cannot wrap round and slip past the check.
        if (static_cast<uint64_t>(off) + len > src.size()) {
            error = "source font has a table outside the file";
            return false;
        }
        // A repeated tag keeps only its last copy.
        tables[tag].assign(src.begin() + off, src.begin() + off + len);
    }
    constexpr uint32_t kName = 0x6E616D65, kHead = 0x68656164, kOs2 = 0x4F532F32;
    // 54 bytes covers every head field patched below, macStyle at 44 and checkSumAdjustment at 8.
    if (!tables.count(kName) || !tables.count(kHead) || tables[kHead].size() < 54) {
        error = "source font lacks its name or head table";
        return false;
    }
    std::vector<uint8_t> name;
    if (!buildNameTable(tables[kName], name, error)) return false;
    tables[kName] = std::move(name);
    std::vector<uint8_t>& head = tables[kHead];
    put16(head, 44, static_cast<uint16_t>(get16(head, 44) & ~1u));  // macStyle: not bold
    // Zeroed before any checksum is taken, since both the head table's own checksum and the file
    // sum count this field as 0.
    put32(head, 8, 0);                                                // checkSumAdjustment, set below
    // OS/2 is patched only when present and long enough to hold fsSelection at offset 62.
    if (tables.count(kOs2) && tables[kOs2].size() >= 64) {
        std::vector<uint8_t>& os2 = tables[kOs2];
        put16(os2, 4, 400);  // usWeightClass: regular
        // fsSelection: neither italic nor bold, but regular
        put16(os2, 62, static_cast<uint16_t>((get16(os2, 62) & ~0x21u) | 0x40u));
    }

    const uint16_t n = static_cast<uint16_t>(tables.size());
    // entrySelector ends as floor(log2 n): e.g. 12 tables give 3, searchRange 16 × 8 = 128 and
    // rangeShift 192 − 128 = 64.
    uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= n) ++entrySelector;
    const uint16_t searchRange = static_cast<uint16_t>(16u << entrySelector);
    // Directory space is reserved zero-filled and filled in as each table is appended behind it.
    out.assign(12 + 16u * n, 0);
    put32(out, 0, 0x00010000u);
    put16(out, 4, n);
    put16(out, 6, searchRange);
    put16(out, 8, entrySelector);
    put16(out, 10, static_cast<uint16_t>(n * 16 - searchRange));
    size_t headOffset = 0, i = 0;
    for (const auto& [tag, data] : tables) {
        const size_t rec = 12 + 16 * i++;
        put32(out, rec, tag);
        put32(out, rec + 4, tableChecksum(data));
        // A table's offset is the output length just before it is appended.
        put32(out, rec + 8, static_cast<uint32_t>(out.size()));
        put32(out, rec + 12, static_cast<uint32_t>(data.size()));
        if (tag == kHead) headOffset = out.size();
        out.insert(out.end(), data.begin(), data.end());
        // Pads to the next multiple of 4 so the next table is aligned; the stored length excludes
        // the padding.
        out.resize((out.size() + 3) & ~size_t{3}, 0);
    }
    // The file sum is taken while checkSumAdjustment is still 0, and the stored value makes the
    // whole file sum to the fixed constant of the TrueType format.
    put32(out, headOffset + 8, 0xB1B0AFBAu - tableChecksum(out));
    return true;
}

// Reads the whole source font, renames it and writes it atomically; a rename failure is reported
// with the source path in front.
bool makeFont(const std::string& root, std::string& error) {
    std::ifstream in(kFontSource, std::ios::binary);
    if (!in) {
        error = std::string("cannot read ") + kFontSource + " (install fonts-dejavu-core)";
        return false;
    }
    const std::vector<uint8_t> src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> font;
    if (!renameFont(src, font, error)) {
        error = std::string(kFontSource) + ": " + error;
        return false;
    }
    return writeFileAtomic(root + "/dat/font/mid-childa_R.ttf", font, error);
}

}  // namespace standins
