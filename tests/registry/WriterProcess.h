/*
 * Spawns the program at HIVE_WRITER_PATH with its standard output on a pipe, so that a test can
 * follow its lines while it runs; the destructor closes the pipe and then reaps the child.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

// The writer program on the test's hive (ZEPADMIN_HIVE), its standard output to read.
struct WriterProcess {
    pid_t pid = -1;
    FILE* out = nullptr;
    explicit WriterProcess(const std::vector<std::string>& args) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> words{HIVE_WRITER_PATH};
        words.insert(words.end(), args.begin(), args.end());
        // The pointers are taken only once words is complete, since a growing vector could move
        // its strings.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn(&pid, HIVE_WRITER_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // As long as this process held a write end, reading would never reach the end of the
        // output.
        close(pipeFds[1]);
        out = fdopen(pipeFds[0], "r");
    }
    ~WriterProcess() {
        // Closed before the wait, so that a child blocked on a full pipe fails its write instead
        // of leaving both processes waiting.
        if (out) fclose(out);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;
    // The next line it wrote, without its end; empty at the end.
    std::string NextLine() {
        char line[256];
        if (!out || !fgets(line, sizeof(line), out)) return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // The next acknowledged name; empty at the end.
    std::string NextAck() {
        // "ack k7" gives "k7"; a line without the prefix gives an empty string too.
        std::string text = NextLine();
        return text.rfind("ack ", 0) == 0 ? text.substr(4) : std::string();
    }
    // Gives -1 when a signal ended the child. Clearing pid keeps the destructor from waiting a
    // second time.
    int Exit() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};
