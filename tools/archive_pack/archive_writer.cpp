/*
 * Builds an archive image in memory from path/data pairs and can fill those pairs from a folder on
 * disk. buildArchive turns the paths into a name-ordered tree and numbers directories breadth
 * first. It lays out one block holding the name, file and directory tables, stores member data
 * right after the header, optionally compressed, and then scrambles the header, block and members
 * with a key. PackedArchive keeps both the plain and the scrambled image, so patch can alter a
 * field in both. packFolder chains collectFolder, buildArchive and writeBytes.
 */
#include "archive_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "archive/archive_format.h"
#include "archive/archive_reader.h"
#include "archive/codepage.h"

namespace archive_pack {
namespace {

// One path component. Its offsets are relative to the start of the header block, or to the file
// table for entryOffset and firstEntry.
struct Node {
    std::string name;  // exact name, UTF-8
    bool isDirectory = false;
    const PackFile* file = nullptr;
    // std::map orders children by their byte-wise UTF-8 names, and both entry and name order
    // follow it.
    std::map<std::string, std::unique_ptr<Node>> children;  // name order
    std::string fullPath;
    // filled while laying out
    uint64_t directoryRecord = 0;  // offset in the directory table
    uint64_t firstEntry = 0;       // offset of its first entry in the file table
    uint64_t entryOffset = 0;      // its own entry, offset in the file table
    uint64_t nameOffset = 0;       // offset in the block
};

// A growable little-endian byte buffer: u32(0x01020304) appends 04 03 02 01. set overwrites bytes
// already present and needs at + n <= v.size().
class Bytes {
public:
    std::vector<uint8_t> v;
    void u16(uint16_t x) { put(x, 2); }
    void u32(uint32_t x) { put(x, 4); }
    void u64(uint64_t x) { put(x, 8); }
    void put(uint64_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
    void set(uint64_t at, uint64_t x, int n) {
        for (int i = 0; i < n; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    }
    void align4() {
        while (v.size() % 4) v.push_back(0);
    }
};

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The name entry of one component: key words, then the exact name.
bool appendName(Bytes& block, const std::string& utf8Name, int codePage, std::string* error) {
    std::string encoded;
    if (!archive::utf16ToCodePage(codePage, archive::utf8ToUtf16(utf8Name), encoded)) {
        setError(error, "the name \"" + utf8Name + "\" has no form in code page " + std::to_string(codePage));
        return false;
    }
    archive::OpenArchive probe;
    probe.codePage = codePage;
    archive::NameKey key;
    std::size_t consumed = 0;
    if (archive::makeNameKey(probe, key, encoded, &consumed) != 0) {
        setError(error, "the name \"" + utf8Name + "\" is too long");
        return false;
    }
    if (consumed != encoded.size()) {
        setError(error, "the name \"" + utf8Name + "\" holds a separator or a zero character");
        return false;
    }
    block.u16(key.wordCount);
    block.u16(key.checkSum);
    block.v.insert(block.v.end(), key.upperName, key.upperName + 4 * key.wordCount);
    block.v.insert(block.v.end(), encoded.begin(), encoded.end());
    for (std::size_t i = 0; i < archive::codePageUnitSize(codePage); ++i) block.v.push_back(0);
    block.align4();
    return true;
}

void le(std::vector<uint8_t>& v, uint64_t at, uint64_t x, int n) {
    for (int i = 0; i < n; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

// Linear search by path; the first match is returned, or null when the path is absent.
const PackedEntry* PackedArchive::find(const std::string& path) const {
    for (const PackedEntry& e : entries) {
        if (e.path == path) return &e;
    }
    return nullptr;
}

// `bytes` is the scrambled image and `plain` the unscrambled one. XORing the old and new plain
// values into the scrambled byte turns a byte of the form plain ^ k into new ^ k without knowing
// k. Offsets past the end of the image are ignored.
void PackedArchive::patch(uint64_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < size && offset + i < plain.size(); ++i) {
        bytes[offset + i] ^= static_cast<uint8_t>(plain[offset + i] ^ p[i]);
        plain[offset + i] = p[i];
    }
}

// The value is written little-endian, matching the archive's fields.
void PackedArchive::patchU32(uint64_t offset, uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    patch(offset, b, 4);
}

void PackedArchive::patchU64(uint64_t offset, uint64_t value) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    patch(offset, b, 8);
}

uint32_t PackedArchive::plainU32(uint64_t offset) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(plain[offset + i]) << (8 * i);
    return v;
}

bool buildArchive(const std::vector<PackFile>& files, const PackOptions& options, PackedArchive& out,
                  std::string* error) {
    const int version = options.version;
    // Versions 6 and up use 8-byte table fields, and lower versions use 4-byte ones.
    if (version < 0 || version > archive::kNewestArchiveVersion) {
        setError(error, "version must be 0 to 6");
        return false;
    }
    const bool wide = version >= 6;
    // Versions below 4 always pass 932 to nameCodePageOf, whatever the options say.
    const int codePage = archive::nameCodePageOf(version, version >= 4 ? options.codePage : 932);
    const bool compress = options.compress && archive::membersMayBeCompressed(version);

    // The tree, children in name order.
    Node root;
    root.isDirectory = true;
    // Each path is split at '/' and empty parts are skipped, so "a//b" and "/a" add the same nodes
    // as "a/b" and "a". A trailing '/' makes the last component a directory. A repeated file path
    // reuses its node and keeps the later file's data.
    for (const PackFile& f : files) {
        Node* at = &root;
        std::size_t pos = 0;
        const std::string& path = f.path;
        while (pos < path.size()) {
            const std::size_t slash = path.find('/', pos);
            const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            const bool last = slash == std::string::npos;
            pos = last ? path.size() : slash + 1;
            if (part.empty()) continue;
            auto& child = at->children[part];
            if (!child) {
                child = std::make_unique<Node>();
                child->name = part;
                child->fullPath = at->fullPath.empty() ? part : at->fullPath + "/" + part;
                child->isDirectory = !last || path.back() == '/';
            }
            if (last && !child->isDirectory) child->file = &f;
            at = child.get();
        }
    }

    // Directories breadth first: the root's record comes first.
    std::vector<Node*> directories{&root};
    // The vector grows while it is walked by index, giving breadth-first order with the root at
    // index 0, so the root's record sits at offset 0.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        for (auto& [name, child] : directories[i]->children) {
            if (child->isDirectory) directories.push_back(child.get());
        }
    }
    const uint64_t entrySize = archive::archiveFileEntrySize(version);
    const uint64_t recordSize = archive::archiveDirectoryRecordSize(version);

    // Name table, then file table, then directory table, in one block.
    Bytes block;
    std::vector<Node*> entryOrder;
    // Names are appended in the same directory-then-child order that the file table uses, so
    // entryOrder lists the entries in table order.
    for (Node* dir : directories) {
        for (auto& [name, child] : dir->children) {
            child->nameOffset = block.v.size();
            if (!appendName(block, child->name, codePage, error)) return false;
            entryOrder.push_back(child.get());
        }
    }
    const uint64_t fileTableOffset = block.v.size();
    uint64_t next = 0;
    // Each directory's children take consecutive entries from firstEntry on. If the root has two
    // children and the entry size is E, they sit at 0 and E and the next directory's first entry
    // is 2E. A directory with no children still gets firstEntry set, with a child count of 0.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        directories[i]->directoryRecord = i * recordSize;
        directories[i]->firstEntry = next;
        for (auto& [name, child] : directories[i]->children) {
            child->entryOffset = next;
            next += entrySize;
        }
    }
    const uint64_t directoryTableOffset = fileTableOffset + next;

    // Member data.
    const uint64_t headerLength = archive::archiveHeaderLength(version);
    const uint64_t dataAreaOffset = headerLength;
    std::vector<uint8_t> dataArea;
    struct Stored {
        uint64_t offset = 0, storedSize = 0, dataSize = 0;
        bool compressed = false;
    };
    std::map<const Node*, Stored> stored;
    // Members are packed back to back with no padding. Each Stored offset is relative to the data
    // area, which begins right after the header.
    for (Node* n : entryOrder) {
        if (n->isDirectory) continue;
        static const std::vector<uint8_t> empty;
        const std::vector<uint8_t>& data = n->file ? n->file->data : empty;
        Stored s;
        s.offset = dataArea.size();
        s.dataSize = data.size();
        // storeRaw keeps a member uncompressed even when the archive allows compression.
        if (compress && !(n->file && n->file->storeRaw)) {
            const std::vector<uint8_t> lz = lzEncode(data.data(), data.size());
            dataArea.insert(dataArea.end(), lz.begin(), lz.end());
            s.storedSize = lz.size();
            s.compressed = true;
        } else {
            dataArea.insert(dataArea.end(), data.begin(), data.end());
            s.storedSize = data.size();
        }
        stored[n] = s;
    }

    // File table entries.
    block.v.resize(directoryTableOffset + directories.size() * recordSize, 0);
    const uint64_t allOnes = wide ? ~0ull : 0xFFFFFFFFull;
    for (Node* n : entryOrder) {
        const uint64_t at = fileTableOffset + n->entryOffset;
        const int w = wide ? 8 : 4;
        block.set(at, n->nameOffset, w);
        // The attribute sits one field in. The three 8-byte times that follow stay zero, which
        // puts the data offset at 32 for 4-byte fields and at 40 for 8-byte fields.
        block.set(at + (wide ? 8 : 4), n->isDirectory ? archive::kDirectoryAttribute : 0x20, w);
        // the three times stay 0
        const uint64_t dataOffsetAt = at + (wide ? 40 : 32);
        if (n->isDirectory) {
            // A directory's data offset points at its directory record and its size is 0. From
            // version 2, the stored-size field is all ones for a directory and for an uncompressed
            // member.
            block.set(dataOffsetAt, n->directoryRecord, w);
            block.set(dataOffsetAt + w, 0, w);
            if (version >= 2) block.set(dataOffsetAt + 2 * w, allOnes, w);
        } else {
            const Stored& s = stored[n];
            block.set(dataOffsetAt, s.offset, w);
            block.set(dataOffsetAt + w, s.dataSize, w);
            if (version >= 2) block.set(dataOffsetAt + 2 * w, s.compressed ? s.storedSize : allOnes, w);
        }
    }
    // Directory records.
    std::map<const Node*, const Node*> parentOf;
    for (Node* dir : directories) {
        for (auto& [name, child] : dir->children) parentOf[child.get()] = dir;
    }
    for (Node* dir : directories) {
        const uint64_t at = directoryTableOffset + dir->directoryRecord;
        const int w = wide ? 8 : 4;
        const auto parent = parentOf.find(dir);
        // A record holds the directory's own entry offset (0 for the root), its parent's record
        // offset (all ones for the root, which has no parent), its child count and the offset of
        // its first entry.
        block.set(at, dir == &root ? 0 : dir->entryOffset, w);
        block.set(at + w, parent == parentOf.end() ? allOnes : parent->second->directoryRecord, w);
        block.set(at + 2 * w, dir->children.size(), w);
        block.set(at + 3 * w, dir->firstEntry, w);
    }

    // The file: header, data area, header block.
    const uint64_t headerBlockOffset = dataAreaOffset + dataArea.size();
    // The header holds magic, version and block size, then the data area, header block, file table
    // and directory table offsets, 8 bytes each from version 6 and 4 bytes each below. The table
    // offsets are relative to the header block. The options' code page is written as given: always
    // in the 8-byte form, and only from version 4 in the 4-byte form.
    std::vector<uint8_t> file(headerLength, 0);
    le(file, 0, archive::kArchiveMagic, 2);
    le(file, 2, static_cast<uint64_t>(version), 2);
    le(file, 4, block.v.size(), 4);
    if (wide) {
        le(file, 8, dataAreaOffset, 8);
        le(file, 16, headerBlockOffset, 8);
        le(file, 24, fileTableOffset, 8);
        le(file, 32, directoryTableOffset, 8);
        le(file, 40, options.codePage, 8);
    } else {
        le(file, 8, dataAreaOffset, 4);
        le(file, 12, headerBlockOffset, 4);
        le(file, 16, fileTableOffset, 4);
        le(file, 20, directoryTableOffset, 4);
        if (version >= 4) le(file, 24, options.codePage, 4);
    }
    file.insert(file.end(), dataArea.begin(), dataArea.end());
    file.insert(file.end(), block.v.begin(), block.v.end());

    // `plain` is copied before scrambling, so it keeps the unscrambled image that patch and
    // plainU32 work on. The table offsets in `out` are absolute file positions, unlike the
    // header's.
    out = PackedArchive{};
    out.plain = file;
    out.version = version;
    out.dataAreaOffset = dataAreaOffset;
    out.headerBlockOffset = headerBlockOffset;
    out.headerBlockSize = block.v.size();
    out.fileTableOffset = headerBlockOffset + fileTableOffset;
    out.directoryTableOffset = headerBlockOffset + directoryTableOffset;
    for (Node* n : entryOrder) {
        PackedEntry e;
        e.path = n->fullPath;
        e.isDirectory = n->isDirectory;
        e.entryOffset = out.fileTableOffset + n->entryOffset;
        e.nameOffset = headerBlockOffset + n->nameOffset;
        if (!n->isDirectory) {
            const Stored& s = stored[n];
            e.dataOffset = dataAreaOffset + s.offset;
            e.storedSize = s.storedSize;
            e.dataSize = s.dataSize;
            e.compressed = s.compressed;
        }
        out.entries.push_back(e);
    }

    // Scramble: the header by file offset; block and members by file offset
    // up to version 4, by region from version 5.
    const archive::ArchiveKey key = options.key == KeyChoice::Fallback
                                        ? archive::fallbackArchiveKey()
                                        : archive::deriveArchiveKey(options.keyString ? options.keyString->c_str() : nullptr);
    // The position given to scrambleXor is the file offset for the header and, up to version 4,
    // for the block and members too. From version 5 it is 0 for the block and the member's
    // unpacked size for each member.
    const bool byRegion = archive::scramblesByRegion(version);
    archive::scrambleXor(file.data(), headerLength, 0, key);
    archive::scrambleXor(file.data() + headerBlockOffset, block.v.size(), byRegion ? 0 : headerBlockOffset, key);
    for (const PackedEntry& e : out.entries) {
        if (e.isDirectory) continue;
        archive::scrambleXor(file.data() + e.dataOffset, e.storedSize, byRegion ? e.dataSize : e.dataOffset, key);
    }
    out.bytes = std::move(file);
    return true;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The file is closed even after a short write. Success needs both the full write and a clean
    // close.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

namespace {

// Entries are visited in byte-sorted name order, and stat follows symbolic links. Entries that
// cannot be stat'ed, and anything that is neither a directory nor a regular file, are skipped
// without an error.
bool collect(const std::string& folder, const std::string& relative, std::vector<PackFile>& files, std::string* error) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        setError(error, "cannot read the folder " + folder);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string full = folder + "/" + name;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st{};
        if (::stat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const std::size_t before = files.size();
            if (!collect(full, rel, files, error)) return false;
            // A directory that yielded no files is kept as "rel/", and the trailing slash makes
            // buildArchive add it as an empty directory.
            if (files.size() == before) files.push_back({rel + "/", {}});
        } else if (S_ISREG(st.st_mode)) {
            PackFile f;
            f.path = rel;
            FILE* in = std::fopen(full.c_str(), "rb");
            if (!in) {
                setError(error, "cannot read " + full);
                return false;
            }
            f.data.resize(static_cast<std::size_t>(st.st_size));
            const std::size_t got = std::fread(f.data.data(), 1, f.data.size(), in);
            std::fclose(in);
            // The data is trimmed to the bytes actually read, in case the file shrank after stat.
            f.data.resize(got);
            files.push_back(std::move(f));
        }
    }
    return true;
}

}  // namespace

bool collectFolder(const std::string& folder, std::vector<PackFile>& files, std::string* error) {
    // Anything already in `files` is discarded first.
    files.clear();
    return collect(folder, "", files, error);
}

// Each step sets its own error text, so the first failure's reason reaches the caller.
bool packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options, std::string* error) {
    std::vector<PackFile> files;
    if (!collectFolder(folder, files, error)) return false;
    PackedArchive packed;
    if (!buildArchive(files, options, packed, error)) return false;
    if (!writeBytes(outPath, packed.bytes)) {
        setError(error, "cannot write " + outPath);
        return false;
    }
    return true;
}

}  // namespace archive_pack
