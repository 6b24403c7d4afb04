# bash completion for booktool: its commands, each command's options, and
# file names for its file arguments. Kept beside the command table
# (tools/booktool/command_table.cpp); tests/completion_check.cmake compares
# the two.

_booktool_options() {
  case "$1" in
    info)    echo "-e --encrypted --password-file --json -h --help" ;;
    view)    echo "-e --encrypted --password-file --lesson --all --max-output -h --help" ;;
    export)  echo "-e --encrypted --password-file -o --output --max-output -h --help" ;;
    build)   echo "-o --output --encrypt --password-file --allow-empty-password -h --help" ;;
    check)   echo "-e --encrypted --password-file --json -h --help" ;;
    dump)    echo "-e --encrypted --password-file -o --output --utf8 --utf16 -h --help" ;;
    save)    echo "-e --encrypted --password-file -o --output --plain -h --help" ;;
    compact) echo "-e --encrypted --password-file -o --output --plain -h --help" ;;
    encrypt) echo "-o --output --password-file --allow-empty-password -h --help" ;;
    decrypt) echo "-o --output --password-file -h --help" ;;
    html)    echo "-e --encrypted --password-file -o --output --max-output -h --help" ;;
    diff)    echo "-e --encrypted --encrypted-a --encrypted-b --password-file --json -h --help" ;;
    lint)    echo "-e --encrypted --password-file --media --enable --disable --severity --json --list -h --help" ;;
    table)   echo "-e --encrypted --password-file --apply --format --source --target -o --output --plain --max-output -h --help" ;;
    serve)   echo "-e --encrypted --password-file --media --port --no-open -h --help" ;;
    help)    echo "-h --help" ;;
  esac
}

_booktool() {
  local commands="info view export build check dump save compact encrypt decrypt html diff lint table serve help"
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  COMPREPLY=()
  if [ -z "$command" ]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "-h --help --help-all -V --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return 0
  fi
  case "$prev" in
    --lesson) return 0 ;;  # a number
    --severity) COMPREPLY=($(compgen -W "note warning error" -- "$cur")); return 0 ;;
    --enable|--disable) return 0 ;;  # a rule: booktool lint --list
    --media) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return 0 ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_booktool_options "$command")" -- "$cur"))
    return 0
  fi
  if [ "$command" = help ]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    return 0
  fi
  # Every other argument is a file: a book, JSON, a password file, an output.
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$cur"))
  compopt -o filenames 2>/dev/null
  return 0
}

complete -F _booktool booktool
