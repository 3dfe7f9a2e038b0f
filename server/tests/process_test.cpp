// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself: its command line, its log and its stop on SIGTERM.
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Runs the real server executable as a child process and judges it by exit status, log text and
// HTTP answers. spawn sends the child's output to a file, waitForListening polls that file for the
// port, and exitStatus collects the child at the end. A test that talks HTTP has to wait for the
// port first, then send SIGTERM, then wait for the exit. The log is searched after that exit, when
// the child can add nothing more.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Starts the server with @p args (and @p env added to its environment), its standard error going to
/// @p log; gives its pid.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log,
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the variables reach only the child; the 1 replaces a value
        // inherited from the shell.
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams share one open file and so one write position, which keeps them from
        // overwriting each other's lines.
        dup2(fd, 2);
        dup2(fd, 1);
        std::vector<char*> argv;
        std::string exe = TEMBRO_ACCOUNT_SERVER_EXE;
        argv.push_back(exe.data());
        // execv wants writable char pointers, so the const arguments are copied first; the copy is
        // not resized later, which keeps the pointers valid.
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output
        // inherited from the test process, and 127 differs from the 0, 1 and 2 the tests expect.
        _exit(127);
    }
    return pid;
}

// Blocks until the child ends and turns a death by signal into a negative number. A server that
// SIGTERM (15) simply killed would give -15, so a 0 proves that it caught the signal and left by
// itself.
int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(AccountServerProcess, helpAndBadFlags) {
    TempDir dir;
    EXPECT_EQ(exitStatus(spawn({"--help"}, dir.path() / "help")), 0);
    EXPECT_NE(readAll(dir.path() / "help").find("Usage: tembro-account-server"), std::string::npos);
    EXPECT_EQ(exitStatus(spawn({"--version"}, dir.path() / "version")), 0);
    EXPECT_EQ(exitStatus(spawn({"--bogus", "1"}, dir.path() / "bad")), 2);
    EXPECT_NE(readAll(dir.path() / "bad").find("unknown option --bogus"), std::string::npos);
    // Exit status 1 stands for a failed start with valid flags, here a database in a folder that
    // does not exist; the unknown flag above gives 2.
    EXPECT_EQ(exitStatus(spawn({"--database", "/nonexistent/dir/a.db", "--port", "0"}, dir.path() / "nodb")),
              1);
}

/// The port the server's log says it listens on; 0 when it has not come up (or ended) in 20 s.
int waitForListening(pid_t pid, const std::filesystem::path& log) {
    std::smatch match;
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    // 20000 rounds with a sleep of 1 ms each make up the 20 s; the time spent reading the log
    // comes on top.
    for (int i = 0; i < 20000; ++i) {
        const std::string text = readAll(log);
        if (std::regex_search(text, match, listening))
            return std::stoi(match[1]);
        // WNOHANG returns 0 while the child runs and its pid once it has ended, so a server that
        // fails at start does not cost the full wait.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return 0;
        usleep(1000); // polls the log file the server writes
    }
    return 0;
}

TEST(AccountServerProcess, logsOneLinePerRequestWithoutSecretsAndStopsOnSigterm) {
    TempDir dir;
    const auto log = dir.path() / "log";
    // Port 0 lets the system pick a free port, so the number can be learned only from the log.
    const pid_t pid = spawn({"--port", "0", "--database", (dir.path() / "a.db").string()}, log);
    const int port = waitForListening(pid, log);
    ASSERT_NE(port, 0) << readAll(log);
    std::string text;

    httplib::Client client("127.0.0.1", port);
    const auto made =
        client.Post("/player_api/signup.php", R"({"email":"log@x.io","password":"Pa55-in-the-body"})",
                    "application/json");
    ASSERT_TRUE(made);
    // The token authorises the profile update below and is later one of the strings the log must
    // not contain.
    const std::string token = nlohmann::json::parse(made->body)["token"];
    const auto update =
        client.Post("/player_api/update_profile.php", {{"Authorization", "Bearer " + token}},
                    R"({"email":"log@x.io","display_name":"Name-in-the-body"})", "application/json");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->status, 200);
    // Unfinished JSON without a token: the log has to show this request too, as a 400 beside the
    // 200 for the same path.
    client.Post("/player_api/update_profile.php", "{", "application/json");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatus(pid), 0);
    text = readAll(log);
    EXPECT_NE(text.find("127.0.0.1 POST /player_api/signup.php 200"), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.0.1 POST /player_api/update_profile.php 200"), std::string::npos);
    EXPECT_NE(text.find("127.0.0.1 POST /player_api/update_profile.php 400"), std::string::npos);
    EXPECT_NE(text.find("stopping on SIGTERM"), std::string::npos);
    EXPECT_NE(text.find("stopped"), std::string::npos);
    // Password, display name, token and email all passed through the server above, so finding any
    // of them means that a body, header or answer leaked into the log.
    for (const std::string& secret :
         {std::string("Pa55-in-the-body"), std::string("Name-in-the-body"), token, std::string("log@x.io")})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

} // namespace

// Takes the arguments from the unit file itself, so renaming a flag in the program but not in the
// unit fails here.
TEST(AccountServerProcess, theUnitsCommandWithThePackagedConfigServes) {
    // The command line of the systemd unit, with the config file the package installs.
    const std::string unit = readAll(TEMBRO_ACCOUNT_SERVER_PACKAGING "/tembro-account-server.service");
    std::smatch exec;
    ASSERT_TRUE(
        std::regex_search(unit, exec, std::regex("\nExecStart=/usr/bin/tembro-account-server ([^\n]*)")));
    std::vector<std::string> args;
    // Splits at whitespace only, without systemd's quoting rules, so an argument containing a
    // space would come apart.
    std::istringstream words(exec[1].str());
    for (std::string word; words >> word;)
        args.push_back(word == "/etc/tembro-account-server/server.conf"
                           ? std::string(TEMBRO_ACCOUNT_SERVER_PACKAGING "/server.conf")
                           : word);
    // systemd creates /var/lib/tembro-account-server from this entry, and the packaged database
    // path must lie inside it; the two files have to change together.
    EXPECT_NE(unit.find("\nStateDirectory=tembro-account-server\n"), std::string::npos);
    EXPECT_NE(readAll(TEMBRO_ACCOUNT_SERVER_PACKAGING "/server.conf")
                  .find("\ndatabase = /var/lib/tembro-account-server/accounts.db\n"),
              std::string::npos);

    // Here the state folder is a temporary one and the port a free one, given as the environment.
    TempDir dir;
    const auto log = dir.path() / "log";
    const pid_t pid = spawn(args, log,
                            {{"TEMBRO_ACCOUNT_SERVER_DATABASE", (dir.path() / "accounts.db").string()},
                             {"TEMBRO_ACCOUNT_SERVER_PORT", "0"}});
    const int port = waitForListening(pid, log);
    ASSERT_NE(port, 0) << readAll(log);
    httplib::Client client("127.0.0.1", port);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(pid), 0);
    // Shows that the environment's database path replaced the one in the packaged file.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "accounts.db"));
}
