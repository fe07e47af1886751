// scorelink: the library's analyses from the command line. Each subcommand
// is a module (command.hpp) listed in the table below; main parses the
// command line, runs the chosen subcommand and turns problems into a
// one-line message and an exit status: 2 for usage errors, 1 for analysis
// errors (the library's own endings also exit with status 1).
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "usage.hpp"

namespace {

using scorelink::cli::AddCommand;
using scorelink::cli::Runner;

struct CommandEntry {
    const char* name;
    AddCommand add;
};

// Every subcommand; a new family adds its module and one row.
const CommandEntry commands[] = {
    {"describe", scorelink::cli::add_describe},
    {"equate", scorelink::cli::add_equate},
    {"irt-link", scorelink::cli::add_irt_link},
    {"irt-equate", scorelink::cli::add_irt_equate},
};

std::string command_list()
{
    std::string list;
    for (const CommandEntry& c : commands) list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

int usage_failure(const std::string& message, const std::string& subcommand)
{
    const std::string help = subcommand.empty() ? "scorelink --help" : "scorelink " + subcommand + " --help";
    std::fflush(stdout);
    std::fprintf(stderr, "scorelink: %s (see '%s')\n", message.c_str(), help.c_str());
    return 2;
}

int analysis_failure(const char* message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "scorelink: %s\n", message);
    return 1;
}

// CLI11's message for a parse error, in the program's words where they differ.
std::string parse_message(const CLI::ParseError& e)
{
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        const std::size_t colon = what.find(':');
        if (colon != std::string::npos && what.find("missing") != std::string::npos)
            return what.substr(0, colon) + ": a value is missing";
        if (colon != std::string::npos && what.find("At Most") != std::string::npos)
            return what.substr(0, colon) + ": given more than once";
    }
    return what;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program reads nothing from standard input. The library's ending
    // waits there for a key ("Type return to exit"); at end of input it
    // goes on at once, so that a failing run never hangs.
    if (!std::freopen("/dev/null", "r", stdin)) std::fclose(stdin);

    CLI::App app{
        "scorelink: test equating from the command line. Each subcommand runs one analysis of "
        "the scorelink library and writes its report; 'scorelink SUBCOMMAND --help' lists the "
        "options of a subcommand."};
    app.name("scorelink");
    app.set_version_flag("--version", SCORELINK_VERSION);
    app.allow_extras();

    std::vector<std::pair<CLI::App*, Runner>> subs;
    for (const CommandEntry& c : commands) {
        Runner run = c.add(app);
        CLI::App* sub = app.get_subcommand(c.name);
        sub->allow_extras();
        subs.emplace_back(sub, std::move(run));
    }

    std::string chosen;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        for (const auto& [sub, run] : subs)
            if (sub->parsed()) chosen = sub->get_name();
        return usage_failure(parse_message(e), chosen);
    }

    for (const auto& [sub, run] : subs) {
        if (!sub->parsed()) continue;
        chosen = sub->get_name();
        if (!sub->remaining().empty()) {
            const std::string first = sub->remaining().front();
            return usage_failure(
                (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") +
                    first + "'",
                chosen);
        }
        try {
            return run(std::vector<std::string>(argv + 1, argv + argc));
        } catch (const scorelink::cli::UsageError& e) {
            return usage_failure(e.what(), chosen);
        } catch (const std::bad_alloc&) {
            return analysis_failure("out of memory");
        } catch (const std::exception& e) {  // AnalysisError and any other failure
            return analysis_failure(e.what());
        }
    }

    if (!app.remaining().empty()) {
        const std::string first = app.remaining().front();
        if (first.size() > 1 && first[0] == '-') return usage_failure("unknown option '" + first + "'", "");
        return usage_failure("unknown subcommand '" + first + "'; the subcommands are " + command_list(), "");
    }
    return usage_failure("give a subcommand: " + command_list(), "");
}
