// Processes a test starts itself: the game program as a player starts it,
// and helpers (an X server, a relay) that must not outlive the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A process started by fork and exec; killed (by its pid) if still running
// when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits at most `seconds` for the process to end; false (and it is
    // killed) when it did not. `status` is the exit status, or 128 + the
    // signal that ended it.
    bool wait(double seconds, int& status);
    void kill();

protected:
    // For the forked child, before its exec: it ends with the test program,
    // whatever ends that.
    static void endWithParent();

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// The game program ($GAME_BUILD_DIR/game, run in $GAME_DATA_DIR) started
// with `env` (NAME=value sets, NAME alone removes) over this process's
// environment; its input and output go nowhere, its stderr is kept.
class GameProcess : public ChildProcess {
public:
    explicit GameProcess(const std::vector<std::string>& env);
    ~GameProcess();
    std::string stderrText() const;

private:
    std::string errPath_;
};

}  // namespace testsupport
