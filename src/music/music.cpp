#include "music/music.h"

#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/kit.h"
#include "platform/sound.h"

namespace {
constexpr const char* kPlayListFolder = "PlayList";
constexpr const char* kNoEntry = "項目無し";
}  // namespace

bool Music::scanFolder(const char* folder, NameList& names) {
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::listDirectory(folder, ".mp3", entries)) return false;
    for (const auto& entry : entries) {
        if (entry.isDirectory) continue;
        names.push_back(std::make_shared<std::string>(entry.name));
    }
    return true;
}

Music::Music() {
    if (!scanFolder(kPlayListFolder, names)) {
        // The select scene then simply offers no song.
        platform::consolePrintf("検索失敗");
    }
    count = static_cast<int>(names.size());
}

std::string Music::getName(int n) const {
    if (n < 0 || n >= count) return kNoEntry;
    auto it = names.begin();
    std::advance(it, n);
    return **it;
}

void Music::load(int n) {
    // An index outside the list names a file that does not exist, so the load
    // fails like any other unreadable song.
    const std::string path = std::string(kPlayListFolder) + "/" + getName(n);
    softSoundHandle = platform::loadSoftSound(path.c_str());
    soundHandle = platform::makeSoundFromSoftSound(softSoundHandle, 3);
}

void Music::release() {
    platform::stopSound(soundHandle);
    platform::deleteSoftSound(softSoundHandle);
    platform::releaseHandle(soundHandle);
}
