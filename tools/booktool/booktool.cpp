// The command line: CLI11 parses the arguments of the commands that
// command_table.cpp registers; every failure becomes one error line and an
// exit status, and what a command writes to stdout is checked to its close.
#include "tools/booktool/booktool.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "content/suggest.h"
#include "mybook_version.h"
#include "tools/booktool/command_table.h"
#include "tools/booktool/password.h"
#include "tools/booktool/standard_output.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool {

namespace {

const char kFooter[] =
    "A file name of - means stdin or stdout. Passwords come from "
    "--password-file FILE, the MYBOOK_PASSWORD variable or, on a terminal, "
    "a prompt; never from the command line.\n"
    "Exit status: 0 success, 1 a book or file problem, 2 a usage error; "
    "check: 1 a book has faults; diff: 1 the books differ; lint: 1 a finding "
    "is an error; for these three, 2 any other trouble.";

const char kHelpSummary[] = "print the help of booktool or of one command";

// "unknown command 'inf'; did you mean 'info'?" or a pointer to the help.
std::string UnknownCommand(const CLI::App& app, const std::string& name) {
  std::string best;
  std::size_t best_distance = 3;  // farther than 2 edits is no suggestion
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string& candidate = command->get_name();
    const std::size_t d = candidate.rfind(name, 0) == 0
                              ? 1
                              : content::EditDistance(name, candidate);
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  std::string message = "unknown command '" + name + "'";
  return best.empty() ? message + "; see 'booktool help'"
                      : message + "; did you mean '" + best + "'?";
}

const CLI::App* FindCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == name) return command;
  }
  return nullptr;
}

// A password on the command line is readable by every user of the machine;
// the message does not repeat it.
bool NamesPasswordOption(const char* arg) {
  return std::strcmp(arg, "--password") == 0 ||
         std::strncmp(arg, "--password=", 11) == 0;
}

// The first unknown option among the arguments CLI11 left over, named
// without the value it may carry ("--pasword=SECRET", "-pSECRET"), or "".
std::string UnknownOption(const std::vector<std::string>& extras) {
  for (const std::string& arg : extras) {
    if (arg.size() < 2 || arg[0] != '-') continue;  // "-" is stdin
    if (arg[1] != '-') return arg.substr(0, 2);
    return arg.substr(0, arg.find('='));
  }
  return std::string();
}

// CLI11's `message` with the value of every "--name=value" argument left
// out, since a misspelt option's value may be a password.
std::string WithoutOptionValues(std::string message, int argc,
                                const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (arg.size() < 2 || arg[0] != '-' || equals == std::string::npos) continue;
    const std::string shown = arg.substr(0, equals + 1) + "...";
    for (std::size_t at = message.find(arg); at != std::string::npos;
         at = message.find(arg, at + shown.size())) {
      message.replace(at, arg.size(), shown);
    }
  }
  return message;
}

// CLI11's words for a parse error, said as the rest of the tool says things.
std::string ParseFailure(const CLI::ParseError& e, const std::string& command) {
  const std::string what = e.what();
  const auto ends_with = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return what.size() > n && what.compare(what.size() - n, n, tail) == 0;
  };
  if (dynamic_cast<const CLI::RequiredError*>(&e) && ends_with(" is required")) {
    return "'booktool " + command + "' needs " + what.substr(0, what.size() - 12);
  }
  if (dynamic_cast<const CLI::RequiresError*>(&e)) {
    const std::size_t at = what.find(" requires ");
    if (at != std::string::npos) return what.substr(0, at) + " needs " + what.substr(at + 10);
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
    const std::size_t at = what.find(" excludes ");
    if (at != std::string::npos) {
      return what.substr(0, at) + " and " + what.substr(at + 10) + " cannot be given together";
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&e)) {
    const std::size_t at = what.find(": ");  // "--lesson: counts from 1 ..."
    if (at != std::string::npos) return what.substr(0, at) + " " + what.substr(at + 2);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    // "--lesson: 1 required N missing", "Expected exactly 1 arguments to --lesson, got 0"
    const std::size_t to = what.find(" arguments to ");
    std::string name = to != std::string::npos ? what.substr(to + 14) : what;
    name = name.substr(0, name.find_first_of(":,"));
    if (name.rfind("-", 0) == 0) return name + " needs a value";
  }
  return what;
}

std::string HelpPointer(const std::string& command) {
  return command.empty() ? "see 'booktool help'" : "see 'booktool help " + command + "'";
}

// The examples of a command as its help shows them.
std::string ExamplesText(const CommandEntry& entry) {
  std::string text = "Examples:\n";
  for (const CommandExample& example : entry.examples) {
    text += "  booktool " + std::string(example.arguments) + "\n      " + example.effect + "\n";
  }
  return text;
}

// CLI11's help with what an option needs or excludes said at the end of its
// description ("...; needs --encrypted") rather than as "Needs: --encrypted"
// between its value's name and its description.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    std::string opts;
    if (option->get_type_size() != 0) {
      if (!option->get_type_name().empty()) opts += " " + get_label(option->get_type_name());
      if (!option->get_default_str().empty()) opts += "=" + option->get_default_str();
      if (option->get_expected_max() == CLI::detail::expected_max_vector_size) {
        opts += " ...";
      } else if (option->get_expected_min() > 1) {
        opts += " x " + std::to_string(option->get_expected());
      }
      if (option->get_required()) opts += " " + get_label("REQUIRED");
    }
    return opts;
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    std::string desc = option->get_description();
    const auto names = [](const std::set<CLI::Option*>& options) {
      std::string text;
      for (const CLI::Option* o : options) text += (text.empty() ? "" : " or ") + o->get_name();
      return text;
    };
    if (!option->get_needs().empty()) desc += "; needs " + names(option->get_needs());
    if (!option->get_excludes().empty()) desc += "; not with " + names(option->get_excludes());
    return desc;
  }
};

// What a bare `booktool` prints: the commands, each with its summary (cut
// at a clause where the line would pass 100 columns), and where the rest is.
std::string ShortUsage() {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const CommandEntry& entry : Commands()) lines.emplace_back(entry.name, entry.summary);
  lines.emplace_back("help", kHelpSummary);
  std::size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.first.size());
  const std::size_t room = 100 - 4 - width;
  std::string text = "Usage: booktool COMMAND [OPTIONS] [FILES]\n\nCommands:\n";
  for (auto& [name, summary] : lines) {
    for (const char* stop : {" (", ": ", ", "}) {
      if (summary.size() > room) summary = summary.substr(0, summary.find(stop));
    }
    text += "  " + name + std::string(width + 2 - name.size(), ' ') + summary + "\n";
  }
  return text + "\nRun 'booktool help COMMAND' for the options and examples of one command.\n";
}

// Runs the bound command, turning each failure into an error line and an
// exit status: 2 for a usage error, the command's `trouble` for the rest;
// then makes sure that what went to stdout arrived.
int RunChecked(const CommandEntry& entry, const BoundCommand& bound,
               const Console& console) {
  int status = kExitUsage;
  try {
    const CommandFiles files = bound.files();
    RefuseOutputOverInput(files.output, files.inputs);
    status = bound.run(console);
    console.out->flush();
    if (!*console.out || (console.out_buffer && !console.out_buffer->Close())) {
      throw BookError(StdoutFailure(console));
    }
    return status;
  } catch (const ArgumentError& e) {
    PrintError(console, std::string(e.what()) + "; " + HelpPointer(entry.name));
    return kExitUsage;
  } catch (const UsageError& e) {
    PrintError(console, e.what());
    return kExitUsage;
  } catch (const BookError& e) {
    PrintError(console, e.what());
  } catch (const std::bad_alloc&) {
    PrintError(console, "out of memory");
  } catch (const std::exception& e) {
    PrintError(console, std::string("unexpected failure: ") + e.what());
  }
  return entry.trouble;
}

// Prints `text` on stdout, checked as a command's output is.
int PrintChecked(const std::string& text, const Console& console) {
  static const CommandEntry kPrinting{"help", "", {}, kExitBookProblem, nullptr};
  BoundCommand printing;
  printing.files = [] { return CommandFiles{}; };
  printing.run = [&text](const Console& c) {
    *c.out << text;
    return kExitOk;
  };
  return RunChecked(kPrinting, printing, console);
}

// One error line for what CLI11 refused, with the pointer to the help of
// `command` ("" before any command).
int ReportParseError(const CLI::ParseError& e, const CLI::App& app,
                     const std::string& command, int argc, const char* const* argv,
                     const Console& console) {
  std::string message;
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    // CLI11's message repeats each argument whole, and with it the value
    // of a misspelt option, which may be a password.
    const std::vector<std::string> extras = app.remaining(true);
    const std::string option = UnknownOption(extras);
    message = !option.empty()  ? "unknown option '" + option + "'"
              : extras.empty() ? std::string("unexpected argument")
                               : "unexpected argument '" + extras.front() + "'";
  } else if (dynamic_cast<const CLI::RequiredError*>(&e) && command.empty()) {
    message = "a command is required";
  } else {
    message = WithoutOptionValues(ParseFailure(e, command), argc, argv);
  }
  PrintError(console, message + "; " + HelpPointer(command));
  return kExitUsage;
}

}  // namespace

int RunBookTool(int argc, const char* const* argv, const Console& console) {
  CLI::App app{"Makes, reads, checks, encrypts and converts course books.",
               "booktool"};
  app.formatter(std::make_shared<HelpFormatter>());  // before the commands, which copy it
  app.set_version_flag("-V,--version", std::string("booktool (mybook) ") + MYBOOK_VERSION_STRING);
  app.set_help_all_flag("--help-all", "print the help of every command");
  app.require_subcommand(1);
  // Options start with a dash on every platform: "/tmp/x" is a path.
  app.allow_windows_style_options(false);
  app.footer(std::string(kFooter) +
             "\nRun 'booktool help COMMAND' for the options and examples of one command.");

  std::vector<std::pair<CLI::App*, BoundCommand>> bound;
  for (const CommandEntry& entry : Commands()) {
    CLI::App* command = app.add_subcommand(entry.name, entry.summary);
    command->footer(ExamplesText(entry) + "\n" + kFooter);
    bound.emplace_back(command, entry.set_up(command));
  }
  CLI::App* help = app.add_subcommand("help", kHelpSummary);
  std::string help_topic;
  help->add_option("COMMAND", help_topic, "the command")->type_name("");

  // Taken before parsing: afterwards CLI11 gives the parsed command's help.
  const std::string main_help = app.help();
  for (int i = 1; i < argc; ++i) {
    if (NamesPasswordOption(argv[i])) {
      PrintError(console, std::string("a password is never given on the command line, "
                                      "where others can read it: use --password-file FILE, ") +
                              kPasswordVariable + " or the prompt");
      return kExitUsage;
    }
  }
  if (argc < 2) {
    *console.err << ShortUsage();
    return kExitUsage;
  }
  if (argv[1][0] != '-' && !FindCommand(app, argv[1])) {
    PrintError(console, UnknownCommand(app, argv[1]));
    return kExitUsage;
  }
  const std::string command = argv[1][0] != '-' && std::strcmp(argv[1], "help") != 0
                                  ? argv[1] : "";

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) return ReportParseError(e, app, command, argc, argv, console);
    // --help, --help-all, --version: their text is the output.
    std::ostringstream text;
    app.exit(e, text, *console.err);
    return PrintChecked(text.str(), console);
  }

  if (*help) {
    if (help_topic.empty()) return PrintChecked(main_help, console);
    if (const CLI::App* topic = FindCommand(app, help_topic)) {
      return PrintChecked(topic->help("booktool"), console);
    }
    PrintError(console, UnknownCommand(app, help_topic));
    return kExitUsage;
  }

  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i].first->parsed()) return RunChecked(Commands()[i], bound[i].second, console);
  }
  return kExitUsage;
}

}  // namespace mybook::booktool
