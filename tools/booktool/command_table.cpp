// Each command's options, bound to its runner in commands.cpp. A password
// is never an option: only --password-file, the environment or a prompt
// carry it.
#include "tools/booktool/command_table.h"

#include <cstdint>
#include <memory>
#include <string>

#include "tools/booktool/commands.h"
#include "tools/booktool/password.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/serve/serve_command.h"

namespace mybook::booktool {

namespace {

// Gives each subcommand its CLI11 options and a BoundCommand to run once they are parsed.
// Commands() holds the table; for an entry, RunBookTool calls the set-up function, which makes a
// state object, lets options write into its fields and passes it to Bind. Parsing then fills the
// state of the command named on the line, after which RunChecked asks for its file names, compares
// output with inputs, and calls the runner with the same state. Rules that CLI11's needs, excludes
// and required cannot express are checked when the runner lambda starts, by throwing
// ArgumentError.
const char kPasswordHelp[] =
    "file holding the password (else $MYBOOK_PASSWORD, else a prompt on a "
    "terminal)";

// Returns the option so that a caller whose command has an encryption flag can chain needs() to
// it. Encrypt and decrypt add no such condition, since they always work with a password, and diff
// checks its own three flags when it runs.
CLI::Option* AddPasswordFile(CLI::App* command, std::string* password_file) {
  return command->add_option("--password-file", *password_file, kPasswordHelp)
      ->type_name("FILE");
}

// Returns the option so that commands that write a book can chain required(). Where it is not
// required, an empty `output` means the option was not given, and the state's Files() turns that
// into "-".
CLI::Option* AddOutput(CLI::App* command, std::string* output, const char* help) {
  return command->add_option("-o,--output", *output, help)->type_name("FILE");
}

// BOOK and the options that say how to decrypt it.
void AddBookSource(CLI::App* command, BookSource* source) {
  // CLI11 keeps references to these fields and writes them during the parse, so `source` must stay
  // at its address until then; callers pass a member of their shared state. The empty type name
  // keeps a type label from being printed after BOOK in the help.
  command->add_option("BOOK", source->path, "book file, - for stdin")
      ->required()
      ->type_name("");
  CLI::Option* encrypted = command->add_flag(
      "-e,--encrypted", source->decryption.encrypted, "the book is encrypted");
  // With --password-file but no -e the parse fails, and ParseFailure in booktool.cpp rewords
  // CLI11's "--password-file requires --encrypted" as "--password-file needs --encrypted".
  AddPasswordFile(command, &source->decryption.password_file)->needs(encrypted);
}

void AddAllowEmpty(CLI::App* command, Encryption* encryption) {
  command->add_flag("--allow-empty-password", encryption->allow_empty_password,
                    "encrypt even with an empty password");
}

// The bound of a listing of the book's texts: view, export, html, table.
void AddMaxOutput(CLI::App* command, std::uint64_t* max_output) {
  // The transform rewrites the text before it is converted to a number: with false, K counts 1024,
  // so "16M" arrives as 16777216. Without the option the field keeps the 0 its state starts with,
  // and that 0 is what the runner receives. Clearing the description keeps the validator's own
  // words out of the option's type in the help.
  command->add_option("--max-output", *max_output,
                      "stop with an error before the output passes SIZE bytes (K, M, G: "
                      "1024, 1024^2, 1024^3); default: 64 times the book and 16 MiB")
      ->type_name("SIZE")
      ->transform(CLI::AsSizeValue(false).description(""));
}

// A book and an output, stdout unless given: info, view, export, dump,
// save, html, decrypt.
struct OneBook {
  BookSource source;
  std::string output;
  // The names RunChecked hands to RefuseOutputOverInput before the command runs. The password file
  // counts as an input, so its name is compared with the output too; it is an empty entry when
  // none was given. An empty `output` becomes "-", which is also what info and view report, as
  // they have no output option.
  CommandFiles Files() const {
    return {{source.path, source.decryption.password_file}, output.empty() ? "-" : output};
  }
};

// Ties a state to its runner. State is named explicitly at each call because a lambda's type gives
// the compiler no std::function signature to deduce from; the lambda is then converted implicitly.
template <class State>
BoundCommand Bind(std::shared_ptr<State> state,
                  std::function<int(State&, const Console&)> run) {
  BoundCommand bound;
  // Both closures copy the shared_ptr, so the state outlives the set-up function that made it, and
  // the references CLI11 holds into it stay valid while the BoundCommand exists. The runner gets
  // it by non-const reference because diff, table and serve finish their settings just before
  // running.
  bound.run = [state, run](const Console& console) { return run(*state, console); };
  // A closure rather than a ready list: at set-up time nothing has been parsed, so the names can
  // be read only when RunChecked asks for them.
  bound.files = [state] { return state->Files(); };
  return bound;
}

// The state adds its own flag to OneBook, and Bind picks up the inherited Files(). This is the
// pattern for the other single-book commands.
BoundCommand SetUpInfo(CLI::App* command) {
  struct State : OneBook {
    bool json = false;
  };
  auto state = std::make_shared<State>();
  AddBookSource(command, &state->source);
  command->add_flag("--json", state->json, "print one JSON object");
  return Bind<State>(state, [](State& s, const Console& console) {
    return RunInfo(s.source, s.json, console);
  });
}

BoundCommand SetUpView(CLI::App* command) {
  struct State : OneBook {
    content::ViewOptions options;
    std::uint64_t max_output = 0;
  };
  auto state = std::make_shared<State>();
  AddBookSource(command, &state->source);
  // The validator sees the raw text before CLI11 converts it, so a bad number gets this command's
  // own message. An empty string returned means the value is accepted; any other is the error. The
  // validator's empty description leaves the option's label in the help as plain N.
  command->add_option("--lesson", state->options.lesson, "only lesson N, counting from 1")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            // The empty value needs its own test, as find_first_not_of finds nothing wrong in it.
            // A sign, a space or a letter makes this false.
            const bool digits = !value.empty() &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            // The order matters, since && stops at the first failure: stoull would throw on text
            // without digits, and on a number too long for 64 bits. The digit other than '0' rules
            // out "0" and "000". Ten characters are enough for UINT32_MAX, 4294967295, and the
            // comparison then refuses larger ten-digit values such as 4294967296.
            if (digits && value.find_first_not_of('0') != std::string::npos &&
                value.size() <= 10 && std::stoull(value) <= UINT32_MAX) {
              return std::string();
            }
            // CLI11 puts "--lesson: " in front, and ParseFailure drops the colon, so "--lesson 0"
            // ends as "--lesson counts from 1; '0' is no lesson number" with the pointer to the
            // help after it.
            return "counts from 1; '" + value + "' is no lesson number";
          },
          "", "lesson number"));
  command->add_flag("--all", state->options.all,
                    "also the ASR grammars, intervals and reserved numbers");
  AddMaxOutput(command, &state->max_output);
  return Bind<State>(state, [](State& s, const Console& console) {
    return RunView(s.source, s.options, s.max_output, console);
  });
}

// A book listed into an output, stdout unless given, within a size.
struct Listing : OneBook {
  // 0 stands for an option not given and is passed on to the runner as it is.
  std::uint64_t max_output = 0;
};

// Needs no state of its own: Listing already has the book, the output and the size limit, and html
// uses the same one.
BoundCommand SetUpExport(CLI::App* command) {
  auto state = std::make_shared<Listing>();
  AddBookSource(command, &state->source);
  AddOutput(command, &state->output, "JSON file (default: stdout)");
  AddMaxOutput(command, &state->max_output);
  return Bind<Listing>(state, [](Listing& s, const Console& console) {
    return RunExport(s.source, s.output, s.max_output, console);
  });
}

BoundCommand SetUpBuild(CLI::App* command) {
  struct State {
    std::string json;
    std::string output;
    Encryption encryption;
    // The output is passed on without a fallback to "-", because -o is required here and stdout
    // has to be asked for by name.
    CommandFiles Files() const { return {{json, encryption.password_file}, output}; }
  };
  auto state = std::make_shared<State>();
  command->add_option("JSON", state->json, "JSON file, - for stdin")->required()->type_name("");
  AddOutput(command, &state->output, "book file to write, - for stdout")->required();
  // Kept in a variable so that --password-file can be made to depend on it: a password file for a
  // book written plain is refused at the parse.
  CLI::Option* encrypt =
      command->add_flag("--encrypt", state->encryption.encrypt, "write the book encrypted");
  AddPasswordFile(command, &state->encryption.password_file)->needs(encrypt);
  AddAllowEmpty(command, &state->encryption);
  return Bind<State>(state, [](State& s, const Console& console) {
    return RunBuild(s.json, s.output, s.encryption, console);
  });
}

BoundCommand SetUpCheck(CLI::App* command) {
  struct State {
    // A vector lets CLI11 collect one or more names. One Decryption serves them all, so a run of
    // check takes either encrypted or plain books, with one password.
    std::vector<std::string> books;
    Decryption decryption;
    bool json = false;
    CommandFiles Files() const {
      CommandFiles files{books, "-"};
      // Added after the books, so that every file the command may read stands in the one list; the
      // name is empty when no password file was given.
      files.inputs.push_back(decryption.password_file);
      return files;
    }
  };
  auto state = std::make_shared<State>();
  command->add_option("BOOKS", state->books, "book files, - for stdin")
      ->required()
      ->type_name("");
  CLI::Option* encrypted = command->add_flag(
      "-e,--encrypted", state->decryption.encrypted, "the books are encrypted");
  AddPasswordFile(command, &state->decryption.password_file)->needs(encrypted);
  command->add_flag("--json", state->json, "print one JSON object per book, one a line");
  return Bind<State>(state, [](State& s, const Console& console) {
    return RunCheck(s.books, s.decryption, s.json, console);
  });
}

BoundCommand SetUpDump(CLI::App* command) {
  struct State : OneBook {
    bool utf8 = false;
    bool utf16 = false;
  };
  auto state = std::make_shared<State>();
  AddBookSource(command, &state->source);
  AddOutput(command, &state->output, "report file (default: stdout)");
  CLI::Option* utf8 = command->add_flag("--utf8", state->utf8, "write UTF-8");
  // CLI11 records an exclusion on both options, so giving both is an error in either order, and
  // HelpFormatter prints "not with" beside each of them.
  command->add_flag("--utf16", state->utf16, "write the library's UTF-16LE bytes")
      ->excludes(utf8);
  return Bind<State>(state, [](State& s, const Console& console) {
    // At most one of the two flags can be set once the parse has passed, so the order of the tests
    // decides nothing. With neither, kDefault leaves the choice to RunDump.
    const ReportEncoding encoding = s.utf8    ? ReportEncoding::kUtf8
                                    : s.utf16 ? ReportEncoding::kUtf16
                                              : ReportEncoding::kDefault;
    return RunDump(s.source, s.output, encoding, console);
  });
}

// --plain: a book read with -e is written plain rather than encrypted again.
void AddPlain(CLI::App* command, bool* plain) {
  command->add_flag("--plain", *plain,
                    "write a plain book even when the book read is encrypted");
}

// A command that writes the book it reads: save, compact.
using RunBookWrite = int (*)(const BookSource&, const std::string&, bool, const Console&);

// Save and compact take the same options and their runners have the same signature, so the runner
// is the only thing that differs. The lambda captures the function pointer by value, as it is
// called long after this function has returned.
BoundCommand SetUpBookWrite(CLI::App* command, RunBookWrite run) {
  struct State : OneBook {
    bool plain = false;
  };
  auto state = std::make_shared<State>();
  AddBookSource(command, &state->source);
  AddOutput(command, &state->output, "book file to write, - for stdout")->required();
  AddPlain(command, &state->plain);
  return Bind<State>(state, [run](State& s, const Console& console) {
    return run(s.source, s.output, s.plain, console);
  });
}

BoundCommand SetUpSave(CLI::App* command) { return SetUpBookWrite(command, RunSave); }

BoundCommand SetUpCompact(CLI::App* command) { return SetUpBookWrite(command, RunCompact); }

BoundCommand SetUpEncrypt(CLI::App* command) {
  struct State {
    std::string book;
    std::string output;
    Encryption encryption;
    // Both -o and BOOK are required, so neither name needs a default.
    CommandFiles Files() const { return {{book, encryption.password_file}, output}; }
  };
  auto state = std::make_shared<State>();
  command->add_option("BOOK", state->book, "plain book file, - for stdin")
      ->required()
      ->type_name("");
  AddOutput(command, &state->output, "encrypted book to write, - for stdout")->required();
  // No needs() here: unlike build, this command has no flag that turns encryption on.
  AddPasswordFile(command, &state->encryption.password_file);
  AddAllowEmpty(command, &state->encryption);
  return Bind<State>(state, [](State& s, const Console& console) {
    return RunEncrypt(s.book, s.output, s.encryption, console);
  });
}

BoundCommand SetUpDecrypt(CLI::App* command) {
  auto state = std::make_shared<OneBook>();
  // Set by hand because the command has no -e flag to set it. BOOK is added below rather than
  // through AddBookSource, which would bring that flag along.
  state->source.decryption.encrypted = true;
  command->add_option("BOOK", state->source.path, "encrypted book file, - for stdin")
      ->required()
      ->type_name("");
  AddOutput(command, &state->output, "plain book to write, - for stdout")->required();
  AddPasswordFile(command, &state->source.decryption.password_file);
  return Bind<OneBook>(state, [](OneBook& s, const Console& console) {
    return RunSave(s.source, s.output, /*plain=*/true, console);
  });
}

BoundCommand SetUpHtml(CLI::App* command) {
  auto state = std::make_shared<Listing>();
  AddBookSource(command, &state->source);
  AddOutput(command, &state->output, "HTML file (default: stdout)");
  AddMaxOutput(command, &state->max_output);
  return Bind<Listing>(state, [](Listing& s, const Console& console) {
    return RunHtml(s.source, s.output, s.max_output, console);
  });
}

BoundCommand SetUpDiff(CLI::App* command) {
  struct State {
    // The one --password-file option writes into `a`, even when B alone is encrypted; the password
    // file name in `b` stays unset. Code that needs the name must look in `a`.
    BookSource a, b;
    bool both_encrypted = false;
    bool json = false;
    CommandFiles Files() const {
      return {{a.path, b.path, a.decryption.password_file}, "-"};
    }
  };
  auto state = std::make_shared<State>();
  command->add_option("A", state->a.path, "the first book, - for stdin")
      ->required()
      ->type_name("");
  command->add_option("B", state->b.path, "the second book")->required()->type_name("");
  // Bound to a field of its own and merged with the two single flags when the command runs, so
  // that the three options do not write into the same fields during the parse.
  command->add_flag("-e,--encrypted", state->both_encrypted, "both books are encrypted");
  command->add_flag("--encrypted-a", state->a.decryption.encrypted, "book A is encrypted");
  command->add_flag("--encrypted-b", state->b.decryption.encrypted, "book B is encrypted");
  AddPasswordFile(command, &state->a.decryption.password_file);
  command->add_flag("--json", state->json, "the changes as JSON");
  return Bind<State>(state, [](State& s, const Console& console) {
    // Must come before the test below, which looks at the two single flags: without this step "-e
    // --password-file pw.txt" would be refused.
    if (s.both_encrypted) s.a.decryption.encrypted = s.b.decryption.encrypted = true;
    // The file is acceptable with any one of three flags, whereas needs() asks for every option it
    // is given, so the rule is checked here. RunChecked turns the ArgumentError into an error line
    // ending in "see 'booktool help diff'" and exit status 2.
    if (!s.a.decryption.password_file.empty() && !s.a.decryption.encrypted &&
        !s.b.decryption.encrypted) {
      throw ArgumentError("--password-file needs -e, --encrypted-a or --encrypted-b");
    }
    return RunDiff(s.a, s.b, s.json, console);
  });
}

BoundCommand SetUpLint(CLI::App* command) {
  struct State {
    LintRequest request;
    bool list = false;
    CommandFiles Files() const {
      CommandFiles files{request.paths, "-"};
      files.inputs.push_back(request.decryption.password_file);
      return files;
    }
  };
  auto state = std::make_shared<State>();
  // A shorthand used for the option bindings; it refers into the shared state, not to a local
  // copy, so what CLI11 writes through it is what the runner sees.
  LintRequest& r = state->request;
  // Not marked required, because --list works without a book; the runner lambda makes the check
  // instead.
  command->add_option("BOOKS", r.paths, "book files, - for stdin")->type_name("");
  CLI::Option* encrypted =
      command->add_flag("-e,--encrypted", r.decryption.encrypted, "the books are encrypted");
  AddPasswordFile(command, &r.decryption.password_file)->needs(encrypted);
  command->add_option("--media", r.media_dir,
                      "directory of the wave files, looked up as Windows does: "
                      "without regard to case")
      ->type_name("DIR");
  // An option bound to a vector would otherwise go on taking the words after its first value: in
  // "lint --enable RULE book.dat" the book would be read as a second rule. With extra arguments
  // off, each --enable takes one value and repeating it adds to the list. The same holds for
  // --disable.
  command->add_option("--enable", r.enable, "run only this rule (code or name; may be repeated)")
      ->type_name("RULE")
      ->allow_extra_args(false);
  command->add_option("--disable", r.disable, "do not run this rule (code or name; may be repeated)")
      ->type_name("RULE")
      ->allow_extra_args(false);
  command->add_option("--severity", r.severity,
                      "report only findings of this severity or above: note, warning, error")
      ->type_name("LEVEL");
  command->add_flag("--json", r.json, "print one JSON object per book, one a line");
  command->add_flag("--list", state->list, "list the rules: code, severity, name, what it finds");
  return Bind<State>(state, [](State& s, const Console& console) {
    // Tested first, so that --list succeeds with no book; when books are given as well, the list
    // is still all that is printed.
    if (s.list) return RunLintList(console);
    if (s.request.paths.empty()) throw ArgumentError("lint needs a book, or --list");
    return RunLint(s.request, console);
  });
}

BoundCommand SetUpTable(CLI::App* command) {
  struct State {
    TableRequest request;
    std::string apply;
    std::string output;
    bool plain = false;
    // Covers both directions. When writing a table, the output is the table, or stdout if not
    // given. With --apply it is the new book, and the edited table joins the inputs, so that its
    // name is compared with the output as well.
    CommandFiles Files() const {
      CommandFiles files = {{request.source.path, request.source.decryption.password_file},
                            output.empty() ? "-" : output};
      if (!apply.empty()) files.inputs.push_back(apply);
      return files;
    }
  };
  auto state = std::make_shared<State>();
  AddBookSource(command, &state->request.source);
  command->add_option("--apply", state->apply,
                      "the edited table (.csv, .xlsx, .xlf, .po) whose texts go into the book")
      ->type_name("TABLE");
  AddOutput(command, &state->output,
            "the table to write, its format from its name (.csv, .xlsx, .xlf, .po; default: "
            "CSV on stdout); with --apply the book to write");
  command->add_option("--format", state->request.format,
                      "the table's format where its name does not tell: csv, xlsx, xliff, po")
      ->type_name("FORMAT");
  command->add_option("--source", state->request.languages.source,
                      "XLIFF and PO: the language code of the texts (default: en)")
      ->type_name("CODE");
  command->add_option("--target", state->request.languages.target,
                      "XLIFF and PO: the language code of the translations (default: zh)")
      ->type_name("CODE");
  AddMaxOutput(command, &state->request.max_output);
  AddPlain(command, &state->plain);
  return Bind<State>(state, [](State& s, const Console& console) {
    // The presence of --apply picks the direction, and request.table changes its role with it: the
    // file to write here, left empty when no -o was given, and the file to read below. --plain is
    // passed on only with --apply, as only then is a book written.
    if (s.apply.empty()) {
      s.request.table = s.output;
      return RunTableExport(s.request, console);
    }
    // -o cannot be marked required, since it is optional when a table is written. Files() has
    // already reported "-" for the missing name by this point, but a new book is not sent to
    // stdout unless "-" was given.
    if (s.output.empty()) throw ArgumentError("table --apply needs -o FILE for the new book");
    s.request.table = s.apply;
    s.request.output = s.output;
    return RunTableApply(s.request, s.plain, console);
  });
}

BoundCommand SetUpServe(CLI::App* command) {
  struct State {
    ServeRequest request;
    bool no_open = false;
    CommandFiles Files() const {
      // The empty output name, unlike the "-" of the other commands, says that there is no output
      // to name on the command line.
      return {{request.source.path, request.source.decryption.password_file}, ""};
    }
  };
  auto state = std::make_shared<State>();
  ServeRequest& r = state->request;
  // Added here and not with AddBookSource, whose help offers "-" for stdin; this command asks for
  // a book file to edit.
  command->add_option("BOOK", r.source.path, "book file to edit")->required()->type_name("");
  CLI::Option* encrypted = command->add_flag("-e,--encrypted", r.source.decryption.encrypted,
                                             "the book is encrypted (and is saved so)");
  AddPasswordFile(command, &r.source.decryption.password_file)->needs(encrypted);
  command->add_option("--media", r.media_dir,
                      "directory of the wave files the page plays, found without regard "
                      "to case")
      ->type_name("DIR");
  // The range check refuses 0 as well, so a port left to the system is asked for by omitting the
  // option, which leaves r.port at its initial value.
  command->add_option("--port", r.port, "port to listen on (default: one the system picks)")
      ->type_name("N")
      ->check(CLI::Range(1, 65535));
  command->add_flag("--no-open", state->no_open, "print the address but open no browser");
  return Bind<State>(state, [](State& s, const Console& console) {
    // A flag given on the command line sets its field to true, so the option is stored in its
    // negative form and turned round here, before the request is handed on.
    s.request.open_browser = !s.no_open;
    return RunServe(s.request, console);
  });
}

}  // namespace

// The single source for set-up, the short usage and running. RunBookTool walks it once to set the
// commands up and later picks Commands()[i] for the i-th bound command, so the order must be the
// same at each call; it is also the order in which the short usage lists them.
const std::vector<CommandEntry>& Commands() {
  // Built on the first call and constant afterwards, so references to entries stay valid. An entry
  // holds the name, the summary, the examples without the leading "booktool", the exit status for
  // trouble, and the set-up function. Check, diff and lint have a trouble status of their own,
  // because 1 is their answer for a finding. ShortUsage cuts a summary over 89 columns, given the
  // longest name of 7: that of save has 93 and is cut before " (", so put the essential words
  // first.
  static const std::vector<CommandEntry> commands = {
      {"info", "print the header, the counts and the sizes of a book",
       {{"info book.dat", "the header, the counts and the sizes"},
        {"info --json book.dat", "the same as one JSON object"},
        {"info -e --password-file pw.txt book.enc", "of an encrypted book"}},
       kExitBookProblem, SetUpInfo},
      {"view", "print a book as readable text: titles and every sentence",
       {{"view book.dat", "every title and sentence"},
        {"view --lesson 2 book.dat", "lesson 2 alone"},
        {"view --all book.dat | less", "with the grammars and numbers, a page at a time"}},
       kExitBookProblem, SetUpView},
      {"export", "write the whole book as JSON",
       {{"export book.dat -o book.json", "the book as JSON, to edit"},
        {"export -e book.enc > book.json", "an encrypted book, the password from $MYBOOK_PASSWORD"}},
       kExitBookProblem, SetUpExport},
      {"build", "compile JSON into a book file",
       {{"build book.json -o book.dat", "the book the JSON describes"},
        {"build book.json --encrypt -o book.enc", "encrypted, with a password typed twice"},
        {"export old.dat | booktool build - -o new.dat", "rebuilt through a pipe"}},
       kExitBookProblem, SetUpBuild},
      {"check", "check books: their records and every string they refer to",
       {{"check book.dat", "\"book.dat: ok\" or one line per fault"},
        {"check --json *.dat", "one JSON line per book"},
        {"check -e --password-file pw.txt a.enc b.enc", "encrypted books, one password"}},
       kExitDiffTrouble, SetUpCheck},
      {"dump", "write the text report of a book (UTF-8 on stdout, the "
               "library's UTF-16LE in a file)",
       {{"dump book.dat | less", "the report as UTF-8 text"},
        {"dump book.dat -o report.txt", "the library's own UTF-16LE report"}},
       kExitBookProblem, SetUpDump},
      {"save", "save a book again as the library writes it (an encrypted one "
               "encrypted again, unless --plain)",
       {{"save book.dat -o tidy.dat", "the book as the library writes it"},
        {"save -e book.enc -o again.enc", "an encrypted book, encrypted again"},
        {"save -e --plain book.enc -o book.dat", "an encrypted book saved plain"}},
       kExitBookProblem, SetUpSave},
      {"compact", "save a book with only the strings its sentences use, each once",
       {{"compact book.dat -o small.dat", "the pool laid out anew; diff finds no change"},
        {"compact -e book.enc -o small.enc", "an encrypted book, encrypted again"}},
       kExitBookProblem, SetUpCompact},
      {"encrypt", "encrypt a plain book with a password",
       {{"encrypt book.dat -o book.enc", "with a password typed twice"},
        {"encrypt book.dat --password-file pw.txt -o book.enc", "with the password in a file"}},
       kExitBookProblem, SetUpEncrypt},
      {"decrypt", "decrypt an encrypted book into the plain book",
       {{"decrypt book.enc -o book.dat", "with a password typed at the prompt"},
        {"decrypt --password-file pw.txt - -o - < book.enc > book.dat", "as a filter"}},
       kExitBookProblem, SetUpDecrypt},
      {"html", "write a book as one HTML page to read and print in a browser",
       {{"html book.dat -o book.html", "one page to open in a browser"},
        {"html -e book.enc > book.html", "of an encrypted book"}},
       kExitBookProblem, SetUpHtml},
      {"diff", "show what changed from book A to book B, ignoring string offsets",
       {{"diff old.dat new.dat", "each change, one a line; exit 1 when there is one"},
        {"diff --json old.dat new.dat", "the changes as JSON"},
        {"diff --encrypted-b old.dat new.enc", "a plain book against an encrypted one"}},
       kExitDiffTrouble, SetUpDiff},
      {"lint", "check what books say: empty or hidden texts, wave file names, "
               "repeated ids, cut titles, unused pool bytes",
       {{"lint book.dat", "each finding, one a line; exit 1 when one is an error"},
        {"lint --media audio/ --severity warning *.dat", "wave files looked for, notes left out"},
        {"lint --list", "the rules, with their codes"}},
       kExitLintTrouble, SetUpLint},
      {"table", "write a book's texts for translators (a workbook, XLIFF, PO or CSV), or "
                "take the edited file back (--apply)",
       {{"table book.dat -o texts.xlsx", "a workbook, one row per sentence"},
        {"table book.dat -o book.xlf", "XLIFF for a translation tool (.po: PO)"},
        {"table --apply texts.xlsx book.dat -o new.dat", "the edited texts back into the book"}},
       kExitBookProblem, SetUpTable},
      {"serve", "edit a book in the browser: a local server and its page",
       {{"serve book.dat", "the editor, opened in the browser"},
        {"serve --media audio/ book.dat", "with the sentences' wave files to play"},
        {"serve -e --no-open book.enc", "an encrypted book; the address is printed"}},
       kExitBookProblem, SetUpServe},
  };
  return commands;
}

}  // namespace mybook::booktool
