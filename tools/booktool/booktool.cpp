// Subcommands and their options, through CLI11. A password is never an
// argument: only --password-file or the environment carry it.
#include "tools/booktool/booktool.h"

#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/booktool/commands.h"
#include "tools/booktool/password.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// BOOK and the options that say how to decrypt it.
void AddBookSource(CLI::App* command, BookSource* source) {
  command->add_option("book", source->path, "book file")->required();
  CLI::Option* encrypted = command->add_flag(
      "-e,--encrypted", source->encrypted, "the book is encrypted");
  command
      ->add_option("--password-file", source->password_file,
                   std::string("file holding the password (else $") +
                       kPasswordVariable + ")")
      ->needs(encrypted);
}

}  // namespace

int RunBookTool(int argc, const char* const* argv, std::ostream& out,
                std::ostream& err) {
  CLI::App app{"Reads, checks and writes course books.", "booktool"};
  app.require_subcommand(1);
  // Options start with a dash on every platform: "/tmp/x" is a path.
  app.allow_windows_style_options(false);

  BookSource source;
  std::string output;
  std::string json_path;

  CLI::App* info = app.add_subcommand(
      "info", "print the header, the counts and the sizes of a book");
  AddBookSource(info, &source);

  CLI::App* export_json =
      app.add_subcommand("export", "write the whole book as JSON");
  AddBookSource(export_json, &source);
  export_json->add_option("-o,--output", output, "JSON file (default: stdout)");

  CLI::App* build =
      app.add_subcommand("build", "compile JSON into a plain book file");
  build->add_option("json", json_path, "JSON file")->required();
  build->add_option("-o,--output", output, "book file to write")->required();
  bool encrypt = false;
  std::string build_password_file;
  CLI::Option* encrypt_flag = build->add_flag(
      "-e,--encrypt", encrypt, "write the book encrypted");
  build
      ->add_option("--password-file", build_password_file,
                   std::string("file holding the password (else $") +
                       kPasswordVariable + ")")
      ->needs(encrypt_flag);

  CLI::App* check = app.add_subcommand(
      "check", "check that every string of a book lies inside its image");
  AddBookSource(check, &source);

  CLI::App* dump = app.add_subcommand("dump", "write the UTF-16 text report of a book");
  AddBookSource(dump, &source);
  dump->add_option("-o,--output", output, "report file to write")->required();

  CLI::App* save = app.add_subcommand(
      "save", "save a book again as a plain book file (decrypts an encrypted one)");
  AddBookSource(save, &source);
  save->add_option("-o,--output", output, "book file to write")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? kExitOk : kExitUsage;
  }

  try {
    if (*info) return RunInfo(source, out);
    if (*export_json) return RunExport(source, output, out);
    if (*build) return RunBuild(json_path, output, encrypt, build_password_file);
    if (*dump) return RunDump(source, output);
    if (*save) return RunSave(source, output);
    if (*check) return RunCheck(source, out, err);
  } catch (const UsageError& e) {
    err << "booktool: " << e.what() << '\n';
    return kExitUsage;
  } catch (const BookError& e) {
    err << "booktool: " << e.what() << '\n';
    return kExitBookProblem;
  } catch (const std::bad_alloc&) {
    err << "booktool: out of memory\n";
    return kExitBookProblem;
  }
  return kExitUsage;
}

}  // namespace mybook::booktool
