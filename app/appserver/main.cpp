// tenvoro-appserver: the application-server stand-in and its admin commands.
//
//   tenvoro-appserver --data-dir DIR [--listen ADDR:PORT] [--modules data,account] [limits, see README.md]
//   tenvoro-appserver create-account --data-dir DIR --phone P (--password W | --password-stdin) [--bare]
//   tenvoro-appserver set-notice --data-dir DIR --phone P --text T
//   tenvoro-appserver set-version --data-dir DIR --version V
//   tenvoro-appserver sql --data-dir DIR [--sqlite] "<SQL text>"   (--sqlite: SQLite text, not the client's dialect)
//   tenvoro-appserver check --data-dir DIR
//   tenvoro-appserver backup --data-dir DIR --to BACKUP_DIR

#include "appserver/Methods.h"
#include "appserver/Query.h"
#include "appserver/Server.h"
#include "appserver/Store.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace tv::appserver;

namespace {

// Printed on stderr after a UsageError's message. main then returns 2.
const char* const kUsage =
    "usage:\n"
    "  tenvoro-appserver --data-dir DIR [--listen ADDR:PORT] [--modules data,account]\n"
    "                    [--max-connections N] [--max-pending-per-peer N] [--pending-grace S]\n"
    "                    [--read-timeout S] [--idle-timeout S] [--statement-timeout S]\n"
    "  tenvoro-appserver create-account --data-dir DIR --phone P (--password W | --password-stdin) [--bare]\n"
    "  tenvoro-appserver set-notice --data-dir DIR --phone P --text T\n"
    "  tenvoro-appserver set-version --data-dir DIR --version V\n"
    "  tenvoro-appserver sql --data-dir DIR [--sqlite] \"<SQL text>\"\n"
    "  tenvoro-appserver check --data-dir DIR\n"
    "  tenvoro-appserver backup --data-dir DIR --to BACKUP_DIR\n";

// A separate type lets main tell a command-line mistake (exit 2, with usage) from a failure while
// running (exit 1, message only).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parsed command line: an optional leading command word, options keyed by their full "--name"
// with the last repeat winning, and the remaining bare words in order.
struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    bool has(const std::string& k) const { return options.count(k) > 0; }
    // An absent option reads as empty text. Callers that must tell absent from empty check has()
    // first, as required does.
    std::string get(const std::string& k) const
    {
        auto it = options.find(k);
        return it == options.end() ? std::string() : it->second;
    }
};

// Example: `sql --data-dir d "select 1"` gives command sql, options {--data-dir: d} and positional
// ["select 1"]. `--data-dir d` alone has no command, so run serves.
Args parse(int argc, char** argv)
{
    static const std::vector<std::string> flags = {"--password-stdin", "--bare", "--sqlite"};
    Args a;
    int i = 1;
    // Only a first argument not starting with '-' is the command. Every later bare word is
    // positional.
    if (argc > 1 && argv[1][0] != '-')
        a.command = argv[i++];
    for (; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            // "--text=" gives an empty value, which required accepts only for --text and
            // --version.
            if (const auto eq = s.find('='); eq != std::string::npos) {
                a.options[s.substr(0, eq)] = s.substr(eq + 1);
            } else if (std::find(flags.begin(), flags.end(), s) != flags.end()) {
                // The three flags take no value and are stored as "1".
                a.options[s] = "1";
            } else {
                if (i + 1 >= argc)
                    throw UsageError("missing value for " + s);
                // Any other option takes the next argument whatever it is, so `--text --bare` sets
                // the text to "--bare".
                a.options[s] = argv[++i];
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

std::string required(const Args& a, const char* key)
{
    // An empty notice or version text is a value of its own.
    const bool mayBeEmpty = std::string(key) == "--text" || std::string(key) == "--version";
    // An absent option always fails. An empty one fails unless its key is --text or --version.
    if (!a.has(key) || (a.get(key).empty() && !mayBeEmpty))
        throw UsageError(std::string("missing ") + key);
    return a.get(key);
}

// A number of seconds (fractions allowed) as milliseconds.
int secondsOption(const Args& a, const char* key, int fallbackMs)
{
    if (!a.has(key))
        return fallbackMs;
    try {
        size_t used = 0;
        const double s = std::stod(a.get(key), &used);
        // `used` catches trailing text such as "5s". `!(s > 0)` also rejects NaN, since every
        // comparison with NaN is false. Example: "1.5" gives 1500 ms.
        if (used != a.get(key).size() || !(s > 0) || s > 365.0 * 86400)
            throw UsageError("");
        return int(s * 1000);
    } catch (const std::exception&) {
        throw UsageError(std::string("bad number of seconds for ") + key);
    }
}

int serve(const Args& a)
{
    ServerOptions o;
    o.dataDir = required(a, "--data-dir");
    // rfind takes the last colon, so "[::1]:8080" splits into host "[::1]" and port 8080. The
    // brackets are then dropped, giving "::1".
    std::string listen = a.has("--listen") ? a.get("--listen") : "127.0.0.1:1010";
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos)
        throw UsageError("--listen takes ADDR:PORT");
    o.host = listen.substr(0, colon);
    if (o.host.size() >= 2 && o.host.front() == '[' && o.host.back() == ']')
        o.host = o.host.substr(1, o.host.size() - 2);
    // stoi ignores text after the digits, so "80x" reads as 80. A port with no digits throws a
    // plain exception, which exits with 1 and no usage text.
    const int port = std::stoi(listen.substr(colon + 1));
    if (port < 0 || port > 65535)
        throw UsageError("bad port in --listen");
    o.port = std::uint16_t(port);
    if (a.has("--modules")) {
        // Naming --modules turns both modules off, then each listed name turns one back on.
        o.dataModule = o.accountModule = false;
        std::string m = a.get("--modules");
        size_t start = 0;
        // `start <= m.size()` lets a trailing comma produce an empty part, so "data," is refused
        // as unknown module "". Example: "data,account" reads "data" at 0, then "account" from 5,
        // then stops at npos.
        while (start <= m.size()) {
            const auto comma = m.find(',', start);
            const std::string part = m.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (part == "data")
                o.dataModule = true;
            else if (part == "account")
                o.accountModule = true;
            else
                throw UsageError("unknown module " + part);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    if (a.has("--max-connections")) {
        try {
            o.maxConnections = std::stoi(a.get("--max-connections"));
        } catch (const std::exception&) {
            // A value stoi cannot read is treated as 0, so non-numeric and non-positive values
            // give the same usage error.
            o.maxConnections = 0;
        }
        if (o.maxConnections < 1)
            throw UsageError("bad --max-connections");
    }
    if (a.has("--max-pending-per-peer")) {
        try {
            o.maxPendingPerPeer = std::stoi(a.get("--max-pending-per-peer"));
        } catch (const std::exception&) {
            o.maxPendingPerPeer = 0;
        }
        if (o.maxPendingPerPeer < 1)
            throw UsageError("bad --max-pending-per-peer");
    }
    // When a flag is absent, the default already in ServerOptions is kept.
    o.pendingGraceMs = secondsOption(a, "--pending-grace", o.pendingGraceMs);
    o.readTimeoutMs = secondsOption(a, "--read-timeout", o.readTimeoutMs);
    o.idleTimeoutMs = secondsOption(a, "--idle-timeout", o.idleTimeoutMs);
    o.statementTimeoutMs = secondsOption(a, "--statement-timeout", o.statementTimeoutMs);
    // The store is set up before the server is built and listens. The port printed is the one
    // listen() returns.
    Store::initialise(o.dataDir);
    Server::tuneHeap();
    Server server(o);
    const auto p = server.listen();
    std::fprintf(stderr, "tenvoro-appserver: at most %d connections\n", server.maxConnections());
    std::printf("listening %s:%u\n", o.host.c_str(), unsigned(p));
    // Flushing makes the listening line reach a reader of stdout, even through a pipe, before
    // serving begins.
    std::fflush(stdout);
    server.serve();
    return 0;
}

int runSql(const Args& a)
{
    const std::string dir = required(a, "--data-dir");
    // Exactly one positional word, the whole SQL text. --sqlite reads it as SQLite text rather
    // than through the T-SQL translator.
    if (a.positional.size() != 1)
        throw UsageError("sql takes one SQL text");
    Store::initialise(dir);
    Db db(dir, Module::Data, a.has("--sqlite") ? Syntax::Plain : Syntax::Tsql);
    const auto packet = openQuery(db, a.positional.front());
    std::string out;
    // Output is tab-separated, with a header of column names when there is at least one column,
    // then one line per row. Values are written as they are, with no escaping.
    for (int c = 0; c < packet->columnCount(); ++c) {
        if (c)
            out += '\t';
        out += packet->column(c).name.toStdString();
    }
    if (packet->columnCount() > 0)
        out += '\n';
    for (int r = 0; r < packet->rowCount(); ++r) {
        for (int c = 0; c < packet->columnCount(); ++c) {
            if (c)
                out += '\t';
            // A non-NULL boolean column prints 1 or 0. Every other value, including a NULL
            // boolean, goes through text().
            if (packet->column(c).kind == tv::remote::ColumnKind::Boolean && !packet->isNull(r, c))
                out += packet->boolean(r, c) ? "1" : "0";
            else
                out += packet->text(r, c).toStdString();
        }
        out += '\n';
    }
    // The whole result is built in memory and written once.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int run(const Args& a)
{
    if (a.command.empty())
        return serve(a);
    // --data-dir is checked before the command is recognised, so an unknown command without it
    // reports the missing directory first.
    const std::string dir = required(a, "--data-dir");
    if (a.command == "create-account") {
        const std::string phone = required(a, "--phone");
        std::string password;
        if (a.has("--password-stdin")) {
            // Reads one line without its newline. This wins over --password when both are given.
            std::getline(std::cin, password);
        } else {
            if (!a.has("--password"))
                throw UsageError("missing --password or --password-stdin");
            password = a.get("--password");
        }
        Store::initialise(dir);
        Db db(dir, Module::Data);
        Store::createAccount(db, phone, password);
        // --bare creates the account without provisionAccount.
        if (!a.has("--bare"))
            Store::provisionAccount(db, phone);
        return 0;
    }
    if (a.command == "set-notice") {
        Store::initialise(dir);
        Db db(dir, Module::Data);
        Store::setNotice(db, required(a, "--phone"), required(a, "--text"));
        return 0;
    }
    if (a.command == "set-version") {
        Store::initialise(dir);
        Db db(dir, Module::Data);
        Store::setVersion(db, required(a, "--version"));
        return 0;
    }
    if (a.command == "sql")
        return runSql(a);
    // check and backup work on the directory without Store::initialise.
    if (a.command == "check") {
        const auto problems = Store::integrityCheck(dir);
        for (const auto& p : problems)
            std::printf("%s\n", p.c_str());
        if (problems.empty())
            std::printf("ok\n");
        // Exit 1 when any problem was printed, so scripts can test the result.
        return problems.empty() ? 0 : 1;
    }
    if (a.command == "backup") {
        Store::backup(dir, required(a, "--to"));
        std::printf("ok\n");
        return 0;
    }
    throw UsageError("unknown command " + a.command);
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object is made before parsing, since the commands use Qt types.
    QCoreApplication app(argc, argv);
    // With SIGPIPE ignored, writing to a closed socket or pipe fails as an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Exit codes: 0 on success, 1 for a failure while running or failed checks, 2 for a
        // command-line mistake.
        return run(parse(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tenvoro-appserver: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tenvoro-appserver: %s\n", e.what());
        return 1;
    }
}
