// SPDX-License-Identifier: GPL-3.0-or-later
#include "config.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// Turns the command line, the environment and an optional config file into one checked Config, and
// prints the help from the same table. Each table entry pairs a key with a function that parses
// its text and stores it, so one entry serves every source and the help. parseCommandLine gathers
// raw text per key, overlays the sources from weakest to strongest, and only then applies the
// winners. Bad input raises ConfigError on the way, so a caller gets either a complete result or
// an exception.
struct Setting {
    const char* key; // config-file form; flags use dashes, the environment upper case
    const char* value;
    const char* help;
    std::function<void(Config&, const std::string&)> apply;
};

// Both bounds are inclusive. from_chars takes no leading spaces or plus sign and reports overflow
// through ec. Stopping early also counts as an error: "80x" parses as 80 but leaves end on the
// "x", so it is refused, as is an empty text.
int64_t parseInt(const std::string& key, const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw ConfigError(key + ": expected a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", got \"" + text + "\"");
    return value;
}

// The match is exact and lower case, so "True" or an empty value raises ConfigError and does not
// quietly count as false.
bool parseBool(const std::string& key, const std::string& text) {
    if (text == "true" || text == "yes" || text == "on" || text == "1")
        return true;
    if (text == "false" || text == "no" || text == "off" || text == "0")
        return false;
    throw ConfigError(key + ": expected true or false, got \"" + text + "\"");
}

// Built once, on the first call, and kept until the program ends, which keeps the pointers from
// findSetting valid. The order here is the order in the help. A new key needs an entry here to be
// accepted from any source.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"listen_address", "ADDRESS", "address to listen on (default 127.0.0.1; 0.0.0.0 or :: for all)",
         [](Config& c, const std::string& v) { c.listenAddress = v; }},
        {"port", "PORT", "TCP port (default 8765; 0 picks a free one)",
         [](Config& c, const std::string& v) { c.port = int(parseInt("port", v, 0, 65535)); }},
        {"database", "LOCATION", "SQLite file (default tembro-accounts.db) or postgresql://user@host/dbname",
         [](Config& c, const std::string& v) { c.database = v; }},
        {"tls_certificate", "FILE", "PEM certificate chain; with tls_key, serves HTTPS",
         [](Config& c, const std::string& v) { c.tlsCertificate = v; }},
        {"tls_key", "FILE", "PEM private key of the certificate",
         [](Config& c, const std::string& v) { c.tlsKey = v; }},
        {"threads", "N", "connections served at once, each by its own thread (default 64)",
         [](Config& c, const std::string& v) { c.threads = int(parseInt("threads", v, 1, 4096)); }},
        {"database_connections", "N", "connections to the database (default 16)",
         [](Config& c, const std::string& v) {
             c.databaseConnections = int(parseInt("database_connections", v, 1, 1024));
         }},
        {"max_body_bytes", "BYTES", "largest request body (default 16777216)",
         [](Config& c, const std::string& v) {
             // The shift is done in 64 bits because 1 << 31 does not fit a 32-bit int. The upper
             // bound is 2147483648.
             c.maxBodyBytes = size_t(parseInt("max_body_bytes", v, 1024, int64_t(1) << 31));
         }},
        {"max_json_text_bytes", "BYTES", "largest playlists, favorites or play-count text (default 8388608)",
         [](Config& c, const std::string& v) {
             c.maxJsonTextBytes = size_t(parseInt("max_json_text_bytes", v, 2, int64_t(1) << 31));
         }},
        {"token_lifetime_days", "DAYS", "days a sign-in token lives after its last use (default 30)",
         [](Config& c, const std::string& v) {
             c.tokenLifetimeDays = int(parseInt("token_lifetime_days", v, 1, 3650));
         }},
        {"hash_concurrency", "N",
         "password hashes computed at once (default: half the processors, at least 2)",
         [](Config& c, const std::string& v) {
             c.hashConcurrency = int(parseInt("hash_concurrency", v, 0, 1024));
         }},
        {"password_hash", "STRENGTH", "Argon2id limits: interactive (default), moderate or sensitive",
         [](Config& c, const std::string& v) {
             if (v == "interactive")
                 c.passwordHash = crypto::HashStrength::interactive;
             else if (v == "moderate")
                 c.passwordHash = crypto::HashStrength::moderate;
             else if (v == "sensitive")
                 c.passwordHash = crypto::HashStrength::sensitive;
             else
                 throw ConfigError("password_hash: expected interactive, moderate or sensitive, got \"" + v +
                                   "\"");
         }},
        {"trust_forwarded_for", "BOOL",
         "take the client address from X-Forwarded-For (only behind a proxy on this machine)",
         [](Config& c, const std::string& v) { c.trustForwardedFor = parseBool("trust_forwarded_for", v); }},
        {"free_attempts_per_email", "N", "failed sign-ins per e-mail before waits begin (default 5)",
         [](Config& c, const std::string& v) {
             c.freeAttemptsPerEmail = int(parseInt("free_attempts_per_email", v, 1, 1000));
         }},
        {"free_attempts_per_address", "N",
         "failed sign-ins per client address before waits begin (default 20)",
         [](Config& c, const std::string& v) {
             c.freeAttemptsPerAddress = int(parseInt("free_attempts_per_address", v, 1, 100000));
         }},
    };
    return all;
}

// Returns null for a key outside the table; callers use that to reject unknown names.
const Setting* findSetting(const std::string& key) {
    for (const Setting& s : settings())
        if (key == s.key)
            return &s;
    return nullptr;
}

std::string trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r");
    // A blank text has to leave here, since substr with npos as its start would throw. The
    // carriage return is in the set so that files with Windows line endings read the same.
    if (start == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Maps a table key to its variable, for example "port" to TEMBRO_ACCOUNT_SERVER_PORT.
std::string envName(const std::string& key) {
    std::string name = "TEMBRO_ACCOUNT_SERVER_" + key;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

// Collects text only; ranges are checked later, when the value is applied. A key given twice keeps
// its last value. A path that cannot be opened is an error, so the caller tests for the optional
// default file first.
void readFile(const std::string& path, std::map<std::string, std::string>& values) {
    std::ifstream in(path);
    if (!in)
        throw ConfigError("cannot read the config file " + path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string text = trim(line);
        // A # starts a comment only at the beginning of a line; after a value it belongs to the
        // value.
        if (text.empty() || text[0] == '#')
            continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            throw ConfigError(path + ":" + std::to_string(number) + ": expected key = value");
        const std::string key = trim(text.substr(0, eq));
        if (!findSetting(key))
            throw ConfigError(path + ":" + std::to_string(number) + ": unknown setting \"" + key + "\"");
        values[key] = trim(text.substr(eq + 1));
    }
}

} // namespace

// Flags are parsed in full before any file is opened, since --config may stand anywhere among
// them. A repeated flag keeps its last value.
CommandLine parseCommandLine(const std::vector<std::string>& args, char** environment) {
    CommandLine out;
    std::map<std::string, std::string> flags;
    std::string configFile;
    bool configNamed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help and --version, so a bad option later on the line still
            // raises ConfigError.
            out.help = true;
            continue;
        }
        if (arg == "--version") {
            out.version = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0)
            throw ConfigError("unexpected argument \"" + arg + "\" (see --help)");
        std::string name = arg.substr(2), value;
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            if (i + 1 >= args.size())
                throw ConfigError("--" + name + " needs a value");
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it again: "--port 9000" uses two arguments, "--port=9000" one.
            value = args[++i];
        }
        // The value is already split off, so its own dashes survive. "--tls-key" becomes the table
        // key "tls_key", and the underscore spelling works too.
        std::replace(name.begin(), name.end(), '-', '_');
        // Handled apart from the table, because this names a source of settings and is not one
        // itself; "config" as a key inside the file is therefore unknown.
        if (name == "config") {
            configFile = value;
            configNamed = true;
            continue;
        }
        if (!findSetting(name))
            throw ConfigError("unknown option " + arg + " (see --help)");
        flags[name] = value;
    }
    std::map<std::string, std::string> env;
    for (char** e = environment; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            env[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    // A --config flag wins over the variable. Either one set to an empty text still counts as
    // named, so no file is read, not even the default.
    if (!configNamed && env.count("TEMBRO_ACCOUNT_SERVER_CONFIG")) {
        configFile = env["TEMBRO_ACCOUNT_SERVER_CONFIG"];
        configNamed = true;
    }
    // Leaving before the file is read lets --help and --version work with a missing or broken
    // config file.
    if (out.help || out.version)
        return out;

    std::map<std::string, std::string> values;
    // Only the default file may be absent; a named one goes to readFile, which throws if it cannot
    // open it.
    if (!configNamed && std::filesystem::exists(kDefaultConfigFile))
        configFile = kDefaultConfigFile;
    if (!configFile.empty()) {
        readFile(configFile, values);
        out.config.configFile = configFile;
    }
    // From here the order sets the precedence, as each source overwrites the one before. With port
    // 9000 in the file, 9001 in the environment and 9002 as a flag, 9002 remains. The lookup goes
    // from the table to the environment, so unknown variables with the prefix are ignored.
    for (const Setting& s : settings()) {
        const auto it = env.find(envName(s.key));
        if (it != env.end())
            values[s.key] = it->second;
    }
    for (const auto& [key, value] : flags)
        values[key] = value;
    // findSetting cannot return null here, since every key was checked against the table or came
    // from it. Only the winning text is parsed: a bad port in the file goes unnoticed when a flag
    // replaces it.
    for (const auto& [key, value] : values)
        findSetting(key)->apply(out.config, value);
    // Checked after the merge because the two halves may come from different sources, such as the
    // certificate from the file and the key from the environment.
    if (out.config.tlsCertificate.empty() != out.config.tlsKey.empty())
        throw ConfigError("tls_certificate and tls_key go together: give both, or neither for plain HTTP");
    return out;
}

std::string helpText() {
    std::ostringstream out;
    out << "Usage: tembro-account-server [OPTION]...\n"
           "Serve Tembro Player accounts: sign-in, sign-up and the synced profiles of their users.\n"
           "\n"
           "Every setting is read, strongest first, from its option, from the environment variable\n"
           "TEMBRO_ACCOUNT_SERVER_<NAME> (upper case), from the config file (name = value) or from its "
           "default.\n"
           "\n"
           "  --config FILE                  config file (default "
        << kDefaultConfigFile
        << ",\n"
           "                                 read when present; also TEMBRO_ACCOUNT_SERVER_CONFIG)\n";
    for (const Setting& s : settings()) {
        std::string flag = std::string("  --") + s.key + " " + s.value;
        std::replace(flag.begin(), flag.end(), '_', '-');
        // Descriptions start at column 33. "  --port PORT" has 13 characters and gets 20 spaces;
        // an entry of 33 or more would touch its description, so that moves to the next line.
        if (flag.size() < 33)
            flag.resize(33, ' ');
        else
            flag += "\n" + std::string(33, ' ');
        out << flag << s.help << "\n";
    }
    out << "  -h, --help                     show this text and exit\n"
           "      --version                  show the version and exit\n"
           "\n"
           "Endpoints: POST /player_api/login.php, signup.php, update_profile.php, update_dna.php;\n"
           "GET /health. Profile updates need the token of a sign-in as \"Authorization: Bearer TOKEN\".\n"
           "The server stops cleanly on SIGTERM or SIGINT.\n";
    return out.str();
}
