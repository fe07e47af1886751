// A subcommand of the program: a module that adds its options to the
// command line and returns the function that runs it once the command line
// is parsed (options -> library calls -> report, JSON and CSV).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace scorelink::cli {

// Runs the parsed subcommand; arguments are the words after its name (they
// go into the results file). Returns the exit status; usage problems throw
// UsageError, analysis problems AnalysisError.
using Runner = std::function<int(const std::vector<std::string>& arguments)>;

// Adds a subcommand to app and returns its runner.
using AddCommand = Runner (*)(CLI::App& app);

Runner add_describe(CLI::App& app);
Runner add_equate(CLI::App& app);
Runner add_irt_link(CLI::App& app);
Runner add_irt_equate(CLI::App& app);

}  // namespace scorelink::cli
