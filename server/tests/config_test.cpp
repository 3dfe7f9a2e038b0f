// SPDX-License-Identifier: GPL-3.0-or-later
#include "config.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks how flags, environment entries and a config file merge into one Config, and which inputs
// end in ConfigError. Both tests go through this helper, which passes the parser a made-up,
// null-terminated environment block in place of the process's own. The block points into the env
// strings, taken by value so that they are writable and live until the parser returns.
CommandLine parse(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<char*> pointers;
    for (std::string& e : env)
        pointers.push_back(e.data());
    pointers.push_back(nullptr);
    return parseCommandLine(args, pointers.data());
}

TEST(AccountServerConfig, flagsBeatTheEnvironmentWhichBeatsTheFile) {
    TempDir dir;
    const std::string file = (dir.path() / "server.conf").string();
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // the parser opens it.
    std::ofstream(file) << "# comment\nport = 9000\ndatabase = /var/lib/x.db\nthreads = 7\n"
                           "tls_certificate = c.pem\ntls_key = k.pem\ntrust_forwarded_for = yes\n";
    // The port is set in three places (9000, 9050, 9100) and the flag's 9100 wins; threads has 7
    // and 9, so the environment's 9 wins.
    const CommandLine line = parse({"--config", file, "--port=9100", "--password-hash", "moderate"},
                                   {"TEMBRO_ACCOUNT_SERVER_PORT=9050", "TEMBRO_ACCOUNT_SERVER_THREADS=9"});
    EXPECT_EQ(line.config.port, 9100);
    EXPECT_EQ(line.config.threads, 9);
    EXPECT_EQ(line.config.database, "/var/lib/x.db");
    EXPECT_EQ(line.config.tlsCertificate, "c.pem");
    EXPECT_TRUE(line.config.trustForwardedFor);
    EXPECT_EQ(line.config.passwordHash, crypto::HashStrength::moderate);
    EXPECT_EQ(line.config.configFile, file);

    const CommandLine fromEnv = parse({}, {"TEMBRO_ACCOUNT_SERVER_CONFIG=" + file});
    EXPECT_EQ(fromEnv.config.port, 9000);
}

TEST(AccountServerConfig, mistakesAreNamed) {
    TempDir dir;
    const std::string file = (dir.path() / "bad.conf").string();
    std::ofstream(file) << "colour = blue\n";
    // Each entry breaks one rule; 70000, for instance, is a clean number but above the port limit
    // of 65535, while 12x starts well and ends in a letter.
    const std::vector<std::vector<std::string>> bad = {
        {"--config", file},
        {"--config", (dir.path() / "absent.conf").string()},
        {"--port", "70000"},
        {"--port", "12x"},
        {"--no-such-flag", "1"},
        {"--threads"},
        {"positional"},
        {"--tls-certificate", "c.pem"},
        {"--password-hash", "weak"},
        {"--trust-forwarded-for", "maybe"},
    };
    for (const auto& args : bad)
        EXPECT_THROW(parse(args), ConfigError) << args[0];
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_NE(helpText().find("--database LOCATION"), std::string::npos);
}

} // namespace
