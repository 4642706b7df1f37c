// A child program for the console runner tests; the first argument picks
// what it does.
//   args ARG...             prints its working folder and every argument, each ended by NUL
//   exit STATUS OUT ERR     prints OUT on stdout, ERR on stderr, exits with STATUS
//   sleep MS [ignore-term]  prints "started", then sleeps (optionally deaf to SIGTERM)
//   family PIDFILE          starts a child that writes its pid to PIDFILE, both sleep
//   flood BYTES             writes BYTES bytes to stdout and to stderr, interleaved
//   signal                  ends itself with SIGKILL
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    std::string mode = argv[1];
    if (mode == "args") {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return 101;
        std::fwrite(cwd, 1, std::string(cwd).size() + 1, stdout);
        for (int i = 2; i < argc; ++i)
            std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, stdout);
        return 0;
    }
    if (mode == "exit" && argc == 5) {
        std::fputs(argv[3], stdout);
        std::fputs(argv[4], stderr);
        return std::atoi(argv[2]);
    }
    if (mode == "sleep" && argc >= 3) {
        if (argc >= 4 && std::string(argv[3]) == "ignore-term") signal(SIGTERM, SIG_IGN);
        std::puts("started");
        std::fflush(stdout);
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000u);
        return 0;
    }
    if (mode == "family" && argc == 3) {
        pid_t child = fork();
        if (child == 0) {
            signal(SIGTERM, SIG_IGN);
            FILE* f = std::fopen(argv[2], "w");
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
            sleep(60);
            _exit(0);
        }
        sleep(60);
        return 0;
    }
    if (mode == "flood" && argc == 3) {
        long total = std::atol(argv[2]);
        std::string block(4096, 'o');
        std::string errBlock(4096, 'e');
        for (long done = 0; done < total; done += 4096) {
            long n = std::min<long>(4096, total - done);
            std::fwrite(block.data(), 1, static_cast<size_t>(n), stdout);
            std::fflush(stdout);
            std::fwrite(errBlock.data(), 1, static_cast<size_t>(n), stderr);
        }
        return 0;
    }
    if (mode == "signal") {
        raise(SIGKILL);
    }
    return 100;
}
