// Subcommands and their options, through CLI11. A password is never an
// argument: only --password-file, the environment or a prompt carry it.
#include "tools/booktool/booktool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "mybook_version.h"
#include "tools/booktool/commands.h"
#include "tools/booktool/password.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

const char kPasswordHelp[] =
    "file holding the password (else $MYBOOK_PASSWORD, else a prompt on a "
    "terminal)";

void AddPasswordFile(CLI::App* command, std::string* password_file) {
  command->add_option("--password-file", *password_file, kPasswordHelp);
}

// BOOK and the options that say how to decrypt it.
void AddBookSource(CLI::App* command, BookSource* source) {
  command->add_option("book", source->path, "book file, - for stdin")->required();
  CLI::Option* encrypted = command->add_flag(
      "-e,--encrypted", source->decryption.encrypted, "the book is encrypted");
  command->add_option("--password-file", source->decryption.password_file,
                      kPasswordHelp)
      ->needs(encrypted);
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "unknown command 'inf'; did you mean 'info'?" or a pointer to the help.
std::string UnknownCommand(const CLI::App& app, const std::string& name) {
  std::string best;
  std::size_t best_distance = 3;  // farther than 2 edits is no suggestion
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string& candidate = command->get_name();
    const std::size_t d = candidate.rfind(name, 0) == 0
                              ? 1
                              : EditDistance(name, candidate);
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

// Runs `command`, turning its failures into a message on `err` and an exit
// status: 2 for a usage error, `trouble` for a book or file problem.
template <class Command>
int RunReported(std::ostream& err, int trouble, Command&& command) {
  try {
    return command();
  } catch (const UsageError& e) {
    err << "booktool: " << e.what() << '\n';
    return kExitUsage;
  } catch (const BookError& e) {
    err << "booktool: " << e.what() << '\n';
    return trouble;
  } catch (const std::bad_alloc&) {
    err << "booktool: out of memory\n";
    return trouble;
  }
}

}  // namespace

int RunBookTool(int argc, const char* const* argv, const Console& console) {
  std::ostream& out = *console.out;
  std::ostream& err = *console.err;
  CLI::App app{"Makes, reads, checks, encrypts and converts course books.",
               "booktool"};
  app.set_version_flag("--version", std::string("booktool (mybook) ") + MYBOOK_VERSION_STRING);
  app.set_help_all_flag("--help-all", "print the help of every command");
  app.require_subcommand(1);
  // Options start with a dash on every platform: "/tmp/x" is a path.
  app.allow_windows_style_options(false);
  app.footer(
      "A file name of - means stdin or stdout. Passwords come from "
      "--password-file FILE, the MYBOOK_PASSWORD variable or, on a terminal, "
      "a prompt; never from the command line.\n"
      "Exit status: 0 success, 1 a book or file problem, 2 a usage error; "
      "diff: 0 the same, 1 different, 2 trouble.\n"
      "Run 'booktool help COMMAND' for the options of one command.");

  BookSource source;
  std::string output;
  std::string json_path;
  std::string password_file;

  CLI::App* info = app.add_subcommand(
      "info", "print the header, the counts and the sizes of a book");
  AddBookSource(info, &source);
  bool json = false;
  info->add_flag("--json", json, "print one JSON object");

  CLI::App* view = app.add_subcommand(
      "view", "print a book as readable text: titles and every sentence");
  AddBookSource(view, &source);
  content::ViewOptions view_options;
  view->add_option("--lesson", view_options.lesson, "only lesson N (from 1)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{UINT32_MAX}).description("POSITIVE"));
  view->add_flag("--all", view_options.all,
                 "also the ASR grammars, intervals and reserved numbers");

  CLI::App* export_json =
      app.add_subcommand("export", "write the whole book as JSON");
  AddBookSource(export_json, &source);
  export_json->add_option("-o,--output", output, "JSON file (default: stdout)");

  CLI::App* build =
      app.add_subcommand("build", "compile JSON into a book file");
  build->add_option("json", json_path, "JSON file, - for stdin")->required();
  build->add_option("-o,--output", output, "book file to write, - for stdout")
      ->required();
  bool encrypt = false;
  CLI::Option* encrypt_flag =
      build->add_flag("--encrypt", encrypt, "write the book encrypted");
  AddPasswordFile(build, &password_file);
  build->get_option("--password-file")->needs(encrypt_flag);

  CLI::App* check = app.add_subcommand(
      "check", "check books: their records and every string they refer to");
  std::vector<std::string> check_paths;
  check->add_option("books", check_paths, "book files, - for stdin")->required();
  CLI::Option* check_encrypted = check->add_flag(
      "-e,--encrypted", source.decryption.encrypted, "the books are encrypted");
  check->add_option("--password-file", source.decryption.password_file, kPasswordHelp)
      ->needs(check_encrypted);
  check->add_flag("--json", json, "print one JSON object per book, one a line");

  CLI::App* dump = app.add_subcommand(
      "dump", "write the text report of a book (UTF-8 on stdout, the "
              "library's UTF-16LE in a file)");
  AddBookSource(dump, &source);
  dump->add_option("-o,--output", output, "report file (default: stdout)");
  bool utf8 = false;
  bool utf16 = false;
  CLI::Option* utf8_flag = dump->add_flag("--utf8", utf8, "write UTF-8");
  dump->add_flag("--utf16", utf16, "write the library's UTF-16LE bytes")
      ->excludes(utf8_flag);

  CLI::App* save = app.add_subcommand(
      "save", "save a book again as a plain book file (decrypts an encrypted one)");
  AddBookSource(save, &source);
  save->add_option("-o,--output", output, "book file to write, - for stdout")
      ->required();

  CLI::App* encrypt_command = app.add_subcommand(
      "encrypt", "encrypt a plain book with a password");
  encrypt_command->add_option("book", source.path, "plain book file, - for stdin")
      ->required();
  encrypt_command
      ->add_option("-o,--output", output, "encrypted book to write, - for stdout")
      ->required();
  AddPasswordFile(encrypt_command, &password_file);

  CLI::App* decrypt = app.add_subcommand(
      "decrypt", "decrypt an encrypted book into the plain book");
  decrypt->add_option("book", source.path, "encrypted book file, - for stdin")
      ->required();
  decrypt->add_option("-o,--output", output, "plain book to write, - for stdout")
      ->required();
  AddPasswordFile(decrypt, &source.decryption.password_file);

  CLI::App* html = app.add_subcommand(
      "html", "write a book as one HTML page to read and print in a browser");
  AddBookSource(html, &source);
  html->add_option("-o,--output", output, "HTML file (default: stdout)");

  CLI::App* diff = app.add_subcommand(
      "diff", "show what changed from book A to book B, ignoring string offsets");
  BookSource second;
  diff->add_option("a", source.path, "the first book, - for stdin")->required();
  diff->add_option("b", second.path, "the second book")->required();
  bool both_encrypted = false;
  diff->add_flag("-e,--encrypted", both_encrypted, "both books are encrypted");
  diff->add_flag("--encrypted-a", source.decryption.encrypted, "book A is encrypted");
  diff->add_flag("--encrypted-b", second.decryption.encrypted, "book B is encrypted");
  diff->add_option("--password-file", source.decryption.password_file,
                   kPasswordHelp);
  bool diff_json = false;
  diff->add_flag("--json", diff_json, "the changes as JSON");

  CLI::App* lint = app.add_subcommand(
      "lint", "check what books say: empty or hidden texts, wave file names, "
              "repeated ids, cut titles, unused pool bytes");
  LintRequest lint_request;
  bool lint_list = false;
  lint->add_option("books", lint_request.paths, "book files, - for stdin");
  CLI::Option* lint_encrypted = lint->add_flag(
      "-e,--encrypted", lint_request.decryption.encrypted, "the books are encrypted");
  lint->add_option("--password-file", lint_request.decryption.password_file, kPasswordHelp)
      ->needs(lint_encrypted);
  lint->add_option("--media", lint_request.media_dir,
                   "directory of the wave files, looked up as Windows does: "
                   "without regard to case");
  lint->add_option("--enable", lint_request.enable,
                   "run only this rule (code or name; may be repeated)")
      ->allow_extra_args(false);
  lint->add_option("--disable", lint_request.disable,
                   "do not run this rule (code or name; may be repeated)")
      ->allow_extra_args(false);
  lint->add_option("--severity", lint_request.severity,
                   "report only findings of this severity or above: note, warning, error");
  lint->add_flag("--json", lint_request.json, "print one JSON object per book, one a line");
  lint->add_flag("--list", lint_list, "list the rules");

  CLI::App* table = app.add_subcommand(
      "table", "write a book's texts as a CSV table for a spreadsheet, or take an "
               "edited table back (--apply)");
  AddBookSource(table, &source);
  std::string table_apply;
  table->add_option("--apply", table_apply,
                    "the edited table (CSV) whose texts go into the book");
  table->add_option("-o,--output", output,
                    "CSV file (default: stdout); with --apply the book to write");

  CLI::App* help = app.add_subcommand("help", "print the help of booktool or of one command");
  std::string help_topic;
  help->add_option("command", help_topic, "the command");

  // Taken before parsing: afterwards CLI11 gives the parsed command's help.
  const std::string main_help = app.help();
  for (int i = 1; i < argc; ++i) {
    if (NamesPasswordOption(argv[i])) {
      err << "booktool: a password is never given on the command line, where "
             "others can read it: use --password-file FILE, "
          << kPasswordVariable << " or the prompt\n";
      return kExitUsage;
    }
  }
  if (argc < 2) {
    err << "booktool: a command is required; see 'booktool help'\n";
    return kExitUsage;
  }
  if (argv[1][0] != '-' && !FindCommand(app, argv[1])) {
    err << "booktool: " << UnknownCommand(app, argv[1]) << '\n';
    return kExitUsage;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    // CLI11's message repeats each argument whole, and with it the value
    // of a misspelt option, which may be a password.
    const std::string option = UnknownOption(app.remaining(true));
    if (option.empty()) return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    err << "booktool: unknown option '" << option << "'; see 'booktool help'\n";
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    err << "booktool: " << WithoutOptionValues(e.what(), argc, argv)
        << "; see 'booktool help'\n";
    return kExitUsage;
  }

  if (*help) {
    if (help_topic.empty()) {
      out << main_help;
    } else if (const CLI::App* topic = FindCommand(app, help_topic)) {
      out << topic->help("booktool");
    } else {
      err << "booktool: " << UnknownCommand(app, help_topic) << '\n';
      return kExitUsage;
    }
    return kExitOk;
  }

  if (*diff) {
    // diff(1)'s statuses: any trouble is 2, never taken for "different".
    return RunReported(err, kExitDiffTrouble, [&] {
      if (both_encrypted) {
        source.decryption.encrypted = second.decryption.encrypted = true;
      }
      if (!source.decryption.password_file.empty() &&
          !source.decryption.encrypted && !second.decryption.encrypted) {
        throw UsageError("--password-file needs -e, --encrypted-a or --encrypted-b");
      }
      return RunDiff(source, second, diff_json, console);
    });
  }

  if (*lint) {
    return RunReported(err, kExitLintTrouble, [&] {
      if (lint_list) return RunLintList(console);
      if (lint_request.paths.empty()) {
        throw UsageError("lint needs a book (or --list); see 'booktool help lint'");
      }
      return RunLint(lint_request, console);
    });
  }

  return RunReported(err, kExitBookProblem, [&]() -> int {
    if (*html) return RunHtml(source, output, console);
    if (*info) return RunInfo(source, json, console);
    if (*view) return RunView(source, view_options, console);
    if (*export_json) return RunExport(source, output, console);
    if (*build) return RunBuild(json_path, output, encrypt, password_file, console);
    if (*check) return RunCheck(check_paths, source.decryption, json, console);
    if (*dump) {
      const ReportEncoding encoding = utf8    ? ReportEncoding::kUtf8
                                      : utf16 ? ReportEncoding::kUtf16
                                              : ReportEncoding::kDefault;
      return RunDump(source, output, encoding, console);
    }
    if (*save) return RunSave(source, output, console);
    if (*table) {
      if (table_apply.empty()) return RunTableExport(source, output, console);
      if (output.empty()) throw UsageError("table --apply needs -o; see 'booktool help table'");
      return RunTableApply(source, table_apply, output, console);
    }
    if (*encrypt_command) return RunEncrypt(source.path, output, password_file, console);
    if (*decrypt) {
      source.decryption.encrypted = true;
      return RunSave(source, output, console);
    }
    return kExitUsage;
  });
}

}  // namespace mybook::booktool
