/*
 * Starts, watches and ends child processes for the tests. ChildProcess keeps the pid and, once
 * waitpid has collected the child, its decoded status, so running, wait and kill do not wait on
 * the same child twice. GameProcess forks the game program with its stderr sent to a temporary
 * file that stderrText reads and the destructor removes.
 */
#include "game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    // With WNOHANG, 0 means still running; any other result marks the child collected, with its
    // exit code or 128 plus the signal, such as 137 for SIGKILL.
    if (done == 0) return true;
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

bool ChildProcess::wait(double seconds, int& status) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    // Polls every 10 ms; 1.5 seconds gives a 1500 ms deadline.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (running()) {
        kill();
        status = -1;
        return false;
    }
    status = status_;
    // A process that was never started gives false with status 0.
    return pid_ > 0;
}

void ChildProcess::kill() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // A blocking wait after the kill collects the child so it leaves no zombie.
    waitpid(pid_, &status, 0);
    reaped_ = true;
    status_ = 128 + SIGKILL;
}

void ChildProcess::endWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

GameProcess::GameProcess(const std::vector<std::string>& env) {
    char errName[] = "/tmp/game_err_XXXXXX";
    // The stderr file is made before fork so the child inherits its descriptor; the parent closes
    // its own copy afterwards.
    const int errFd = mkstemp(errName);
    if (errFd < 0) return;
    errPath_ = errName;
    const char* buildDir = std::getenv("GAME_BUILD_DIR");
    const std::string program = std::string(buildDir ? buildDir : ".") + "/game";
    pid_ = fork();
    if (pid_ == 0) {
        endWithParent();
        // A player's shell starts the game with every signal at its default;
        // the test program's own kit may have set SIGPIPE aside, and an
        // ignored signal stays ignored across exec.
        signal(SIGPIPE, SIG_DFL);
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(errFd, 2);
        if (const char* data = std::getenv("GAME_DATA_DIR")) (void)!chdir(data);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and the stdio buffers copied
        // from the test program.
        _exit(127);
    }
    close(errFd);
}

GameProcess::~GameProcess() {
    kill();
    if (!errPath_.empty()) std::remove(errPath_.c_str());
}

std::string GameProcess::stderrText() const {
    std::ifstream in(errPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
