# fish completion for booktool: its commands, each command's options, and
# file names for its file arguments. Kept beside the command table
# (tools/booktool/command_table.cpp); tests/completion_check.cmake checks
# that it names every command and option.

set -l commands info view export build check dump save compact encrypt decrypt html diff lint table serve help

complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a info -d 'print the header, the counts and the sizes of a book'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a view -d 'print a book as readable text'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a export -d 'write the whole book as JSON'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a build -d 'compile JSON into a book file'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a check -d 'check books and every string they refer to'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a dump -d 'write the text report of a book'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a save -d 'save a book again as the library writes it'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a compact -d 'save a book with only the strings its sentences use'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'encrypt a plain book with a password'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'decrypt an encrypted book into the plain book'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a html -d 'write a book as one HTML page'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a diff -d 'show what changed from book A to book B'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a lint -d 'check what books say: texts, wave file names, ids, titles'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a table -d 'write the texts for translators, or take them back'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a serve -d 'edit a book in the browser'
complete -c booktool -f -n "not __fish_seen_subcommand_from $commands" -a help -d 'print the help of booktool or of one command'
complete -c booktool -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'print the version'
complete -c booktool -n "not __fish_seen_subcommand_from $commands" -l help-all -d 'print the help of every command'
complete -c booktool -s h -l help -d 'print the help'
complete -c booktool -f -n "__fish_seen_subcommand_from help" -a "$commands"

# Options, by the commands that take them; every other argument is a file.
complete -c booktool -n "__fish_seen_subcommand_from info view export check dump save compact html diff lint table serve" -s e -l encrypted -d 'the book is encrypted'
complete -c booktool -n "__fish_seen_subcommand_from info view export build check dump save compact encrypt decrypt html diff lint table serve" -l password-file -r -F -d 'file holding the password'
complete -c booktool -n "__fish_seen_subcommand_from export build dump save compact encrypt decrypt html table" -s o -l output -r -F -d 'file to write'
complete -c booktool -n "__fish_seen_subcommand_from info check diff lint" -l json -d 'print JSON'
complete -c booktool -n "__fish_seen_subcommand_from view" -l lesson -x -d 'only lesson N, counting from 1'
complete -c booktool -n "__fish_seen_subcommand_from view" -l all -d 'also the grammars, intervals and reserved numbers'
complete -c booktool -n "__fish_seen_subcommand_from build" -l encrypt -d 'write the book encrypted'
complete -c booktool -n "__fish_seen_subcommand_from build encrypt" -l allow-empty-password -d 'encrypt even with an empty password'
complete -c booktool -n "__fish_seen_subcommand_from dump" -l utf8 -d 'write UTF-8'
complete -c booktool -n "__fish_seen_subcommand_from dump" -l utf16 -d "write the library's UTF-16LE bytes"
complete -c booktool -n "__fish_seen_subcommand_from diff" -l encrypted-a -d 'book A is encrypted'
complete -c booktool -n "__fish_seen_subcommand_from diff" -l encrypted-b -d 'book B is encrypted'
complete -c booktool -n "__fish_seen_subcommand_from lint serve" -l media -x -a "(__fish_complete_directories)" -d 'directory of the wave files'
complete -c booktool -n "__fish_seen_subcommand_from lint" -l enable -x -d 'run only this rule'
complete -c booktool -n "__fish_seen_subcommand_from lint" -l disable -x -d 'do not run this rule'
complete -c booktool -n "__fish_seen_subcommand_from lint" -l severity -x -a "note warning error" -d 'the least severity reported'
complete -c booktool -n "__fish_seen_subcommand_from lint" -l list -d 'list the rules'
complete -c booktool -n "__fish_seen_subcommand_from table" -l apply -r -F -d 'the edited table'
complete -c booktool -n "__fish_seen_subcommand_from table" -l format -x -a 'csv xlsx xliff po' -d 'the table format'
complete -c booktool -n "__fish_seen_subcommand_from table" -l source -x -d 'language of the texts'
complete -c booktool -n "__fish_seen_subcommand_from table" -l target -x -d 'language of the translations'
complete -c booktool -n "__fish_seen_subcommand_from save compact table" -l plain -d 'write a plain book even when the book read is encrypted'
complete -c booktool -n "__fish_seen_subcommand_from view export html table" -l max-output -x -d 'stop before the output passes SIZE bytes'
complete -c booktool -n "__fish_seen_subcommand_from serve" -l port -x -d 'port to listen on'
complete -c booktool -n "__fish_seen_subcommand_from serve" -l no-open -d 'open no browser'
