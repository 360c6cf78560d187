#include "standins.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "internal.h"
#include "output.h"

namespace standins {

bool makeStandins(const std::string& root, std::string& error) {
    std::error_code ec;
    // Find out at once whether the root can be written at all, before the
    // long-running parts start.
    std::filesystem::create_directories(root + "/dat", ec);
    if (ec) {
        error = "cannot create " + root + "/dat: " + ec.message();
        return false;
    }
    // Without the marker an interrupted run is made again from the start.
    std::filesystem::remove(root + "/dat/.complete", ec);
    if (ec) {
        error = "cannot remove the old marker under " + root + ": " + ec.message();
        return false;
    }
    // The movie and the songs take longest; they run beside the rest.
    std::string movieError, songError;
    bool movieOk = false, songsOk = false;
    bool restOk = false;
    {
        std::jthread movie([&] { movieOk = makeMovie(root, movieError); });
        std::jthread songs([&] { songsOk = makeDemoSongs(root, songError); });
        restOk = makePictures(root, error) && makeBulletSheets(root, error) && makeFont(root, error) &&
                 makeSoundEffects(root, error);
    }
    if (!restOk) return false;
    if (!movieOk) {
        error = movieError;
        return false;
    }
    if (!songsOk) {
        error = songError;
        return false;
    }
    return writeFileAtomic(root + "/dat/.complete", {'o', 'k', '\n'}, error);
}

}  // namespace standins
