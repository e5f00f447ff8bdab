#include "ui/cli/docs/completion.hpp"

#include <string_view>
#include <vector>

#include "util/text.hpp"

namespace pellaro::cli::docs {
namespace {

// How every script finds where the cursor is: it walks the words typed so far with two tables
// made from the tree, "which word selects which subcommand" and "which word is an option, of
// what kind", so that an option's value is never taken for a command name.

constexpr std::string_view k_generated_note =
    "Generated from the program's command tree by pellaro-docgen: do not edit.";

// A single-quoted word for bash and zsh.
std::string quoted(std::string_view text) {
    return "'" + util::replace_all(text, "'", "'\\''") + "'";
}

// A single-quoted word for fish, which escapes inside quotes with a backslash.
std::string fish_quoted(std::string_view text) {
    return "'" + util::replace_all(util::replace_all(text, "\\", "\\\\"), "'", "\\'") + "'";
}

std::string key_of(const CommandDoc& command) {
    return util::join(command.path, " ");
}

// The kind as the bash and zsh scripts read it: flag, directory, file, text or "words:V1 V2".
std::string kind_word(const OptionDoc& option) {
    switch (option.kind) {
        case ValueKind::none:
            return "flag";
        case ValueKind::directory:
            return "directory";
        case ValueKind::file:
            return "file";
        case ValueKind::choice:
            return "words:" + util::join(option.accepted, " ");
        case ValueKind::command:
        case ValueKind::text:
            break;
    }
    return "text";
}

// The command whose words after it name other commands ("help server run").
std::string help_key(const CommandDoc& top) {
    for (const CommandDoc* command : all_commands(top)) {
        for (const OptionDoc& positional : command->positionals) {
            if (positional.kind == ValueKind::command) {
                return key_of(*command);
            }
        }
    }
    // No such command: a key that no walk reaches.
    return "|";
}

std::string without_full_stop(std::string_view text) {
    return std::string(text.ends_with('.') ? text.substr(0, text.size() - 1) : text);
}

std::string fill(std::string text, std::string_view help) {
    return util::replace_all(text, "@HELP@", help);
}

// --- bash and zsh share their case tables; only the case syntax differs.

struct CaseStyle {
    std::string_view open;   // before the patterns: "" for bash, "(" for zsh
    std::string_view close;  // after them
    std::string_view separator;
    std::string_view indent;
};

constexpr CaseStyle k_bash_style = {"", ")", " | ", "        "};
constexpr CaseStyle k_zsh_style = {"(", ")", "|", "    "};

std::string case_line(const CaseStyle& style, const std::vector<std::string>& patterns,
                      const std::string& body) {
    return std::string(style.indent) + std::string(style.open) +
           util::join(patterns, style.separator) + std::string(style.close) + " " + body + " ;;\n";
}

std::string command_cases(const CommandDoc& top, const CaseStyle& style) {
    std::string out;
    for (const CommandDoc* command : all_commands(top)) {
        for (const CommandDoc& sub : command->subcommands) {
            std::vector<std::string> patterns;
            for (const std::string& name : sub.names()) {
                patterns.push_back(quoted(key_of(*command) + "|" + name));
            }
            out += case_line(style, patterns, "REPLY=" + quoted(key_of(sub)));
        }
    }
    return out + case_line(style, {"*"}, "REPLY=''");
}

std::string option_cases(const CommandDoc& top, const CaseStyle& style) {
    std::string out;
    for (const CommandDoc* command : all_commands(top)) {
        for (const OptionDoc& option : command->options) {
            std::vector<std::string> patterns;
            for (const std::string& name : option.names) {
                patterns.push_back(quoted(key_of(*command) + "|" + name));
            }
            out += case_line(style, patterns,
                             "REPLY=" + quoted(option.id() + " " + kind_word(option)));
        }
    }
    return out + case_line(style, {"*"}, "REPLY=''");
}

// --- bash

std::string bash_lists(const CommandDoc& top) {
    std::string options;
    std::string commands;
    for (const CommandDoc* command : all_commands(top)) {
        std::vector<std::string> entries;
        for (const OptionDoc& option : command->options) {
            entries.push_back(quoted(option.id() + " " + util::join(option.names, " ")));
        }
        if (!entries.empty()) {
            options += case_line(k_bash_style, {quoted(key_of(*command))},
                                 "printf '%s\\n' " + util::join(entries, " "));
        }
        std::vector<std::string> names;
        for (const CommandDoc& sub : command->subcommands) {
            for (const std::string& name : sub.names()) {
                names.push_back(quoted(name));
            }
        }
        if (!names.empty()) {
            commands += case_line(k_bash_style, {quoted(key_of(*command))},
                                  "printf '%s\\n' " + util::join(names, " "));
        }
    }
    return "# Prints the options of command $1, one \"ID NAME...\" per line.\n"
           "_pellaro_installer_options() {\n    case $1 in\n" +
           options +
           "    esac\n}\n\n"
           "# Prints the names of the subcommands of command $1.\n"
           "_pellaro_installer_commands() {\n    case $1 in\n" +
           commands + "    esac\n}\n\n";
}

constexpr std::string_view k_bash_main = R"(_pellaro_installer() {
    local cur=${COMP_WORDS[COMP_CWORD]} key='' target='' kind='' used=' ' prefix=''
    local word entry REPLY i
    local -a candidates=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $kind ]]; then
            # The value of the option before; "--dir=x" can arrive as "--dir" "=" "x".
            [[ $word == '=' ]] || kind=''
            continue
        fi
        _pellaro_installer_option "$key" "${word%%=*}"
        if [[ -n $REPLY ]]; then
            used+="${REPLY%% *} "
            kind=${REPLY#* }
            if [[ $kind == flag || $word == *=* ]]; then
                kind=''
            fi
            continue
        fi
        if [[ $key == @HELP@ ]]; then
            _pellaro_installer_command "$target" "$word"
            [[ -n $REPLY ]] && target=$REPLY
        else
            _pellaro_installer_command "$key" "$word"
            if [[ -n $REPLY ]]; then
                key=$REPLY
                used=' '
            fi
        fi
    done

    if [[ -n $kind ]]; then
        [[ $cur == '=' ]] && cur=''
    elif [[ $cur == -*=* ]]; then
        _pellaro_installer_option "$key" "${cur%%=*}"
        kind=${REPLY#* }
        prefix=${cur%%=*}=
        cur=${cur#*=}
    fi
    COMPREPLY=()
    if [[ -n $kind ]]; then
        case $kind in
            directory)
                compopt -o filenames 2> /dev/null
                mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                ;;
            file)
                compopt -o filenames 2> /dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                ;;
            words:*)
                mapfile -t COMPREPLY < <(compgen -W "${kind#words:}" -- "$cur")
                ;;
        esac
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        return 0
    fi

    if [[ $cur == -* ]]; then
        while read -r entry; do
            [[ $used == *" ${entry%% *} "* ]] || candidates+=(${entry#* })
        done < <(_pellaro_installer_options "$key")
        while read -r entry; do
            [[ $entry == -* ]] && candidates+=("$entry")
        done < <(_pellaro_installer_commands "$key")
    else
        [[ $key == @HELP@ ]] && key=$target
        while read -r entry; do
            [[ $entry == -* ]] || candidates+=("$entry")
        done < <(_pellaro_installer_commands "$key")
    fi
    mapfile -t COMPREPLY < <(compgen -W "${candidates[*]}" -- "$cur")
    return 0
}

complete -F _pellaro_installer pellaro-installer
)";

// --- zsh

std::string described(std::string_view name, std::string_view about) {
    return std::string(name) + ":" + util::replace_all(without_full_stop(about), ":", "\\:");
}

std::string zsh_lists(const CommandDoc& top) {
    std::string options;
    std::string commands;
    for (const CommandDoc* command : all_commands(top)) {
        std::vector<std::string> entries;
        for (const OptionDoc& option : command->options) {
            for (const std::string& name : option.names) {
                entries.push_back(quoted(option.id() + "|" + described(name, option.help)));
            }
        }
        if (!entries.empty()) {
            options += case_line(k_zsh_style, {quoted(key_of(*command))},
                                 "reply=(" + util::join(entries, "\n        ") + ")");
        }
        std::vector<std::string> names;
        for (const CommandDoc& sub : command->subcommands) {
            for (const std::string& name : sub.names()) {
                names.push_back(quoted(described(name, sub.about)));
            }
        }
        if (!names.empty()) {
            commands += case_line(k_zsh_style, {quoted(key_of(*command))},
                                  "reply=(" + util::join(names, "\n        ") + ")");
        }
    }
    return "# Sets reply to the options of command $1, as \"ID|NAME:DESCRIPTION\".\n"
           "_pellaro-installer_options() {\n  case $1 in\n" +
           options + case_line(k_zsh_style, {"*"}, "reply=()") +
           "  esac\n}\n\n"
           "# Sets reply to the subcommands of command $1, as \"NAME:DESCRIPTION\".\n"
           "_pellaro-installer_commands() {\n  case $1 in\n" +
           commands + case_line(k_zsh_style, {"*"}, "reply=()") + "  esac\n}\n\n";
}

constexpr std::string_view k_zsh_main = R"(_pellaro-installer() {
  local key='' target='' kind='' word entry REPLY
  local -a reply used candidates values
  local -i i
  for ((i = 2; i < CURRENT; i++)); do
    word=${words[i]}
    if [[ -n $kind ]]; then
      kind=''
      continue
    fi
    _pellaro-installer_option "$key" "${word%%=*}"
    if [[ -n $REPLY ]]; then
      used+=("${REPLY%% *}")
      kind=${REPLY#* }
      if [[ $kind == flag || $word == *=* ]]; then
        kind=''
      fi
      continue
    fi
    if [[ $key == @HELP@ ]]; then
      _pellaro-installer_command "$target" "$word"
      [[ -n $REPLY ]] && target=$REPLY
    else
      _pellaro-installer_command "$key" "$word"
      if [[ -n $REPLY ]]; then
        key=$REPLY
        used=()
      fi
    fi
  done

  if [[ -z $kind && $PREFIX == -*=* ]]; then
    _pellaro-installer_option "$key" "${PREFIX%%=*}"
    kind=${REPLY#* }
    compset -P '*='
  fi
  case $kind in
    (directory) _files -/; return ;;
    (file) _files; return ;;
    (words:*) values=(${=kind#words:}); compadd -a values; return ;;
    (text) _message -e values 'value'; return ;;
    (flag) return 1 ;;
  esac

  candidates=()
  if [[ $PREFIX == -* ]]; then
    _pellaro-installer_options "$key"
    for entry in "${reply[@]}"; do
      (( ${used[(Ie)${entry%%|*}]} )) || candidates+=("${entry#*|}")
    done
    _pellaro-installer_commands "$key"
    for entry in "${reply[@]}"; do
      [[ $entry == -* ]] && candidates+=("$entry")
    done
    _describe -t options option candidates
  else
    [[ $key == @HELP@ ]] && key=$target
    _pellaro-installer_commands "$key"
    for entry in "${reply[@]}"; do
      [[ $entry == -* ]] || candidates+=("$entry")
    done
    _describe -t commands command candidates
  fi
}

if [[ $funcstack[1] == _pellaro-installer ]]; then
  _pellaro-installer "$@"
else
  compdef _pellaro-installer pellaro-installer
fi
)";

// --- fish

std::string fish_command_cases(const CommandDoc& top) {
    std::string out;
    for (const CommandDoc* command : all_commands(top)) {
        for (const CommandDoc& sub : command->subcommands) {
            std::vector<std::string> patterns;
            for (const std::string& name : sub.names()) {
                patterns.push_back(fish_quoted(key_of(*command) + "|" + name));
            }
            out += "        case " + util::join(patterns, " ") + "\n            echo " +
                   fish_quoted(key_of(sub)) + "\n";
        }
    }
    return out;
}

std::string fish_option_cases(const CommandDoc& top) {
    std::string out;
    for (const CommandDoc* command : all_commands(top)) {
        for (const OptionDoc& option : command->options) {
            std::vector<std::string> patterns;
            for (const std::string& name : option.names) {
                patterns.push_back(fish_quoted(key_of(*command) + "|" + name));
            }
            out += "        case " + util::join(patterns, " ") + "\n            echo " +
                   (option.kind == ValueKind::none ? "flag" : "value") + "\n";
        }
    }
    return out;
}

constexpr std::string_view k_fish_walk =
    R"(# Sets the command being typed and, after "help", the command named so far, from the words
# before the cursor.
function __pellaro_installer_walk
    set -g __pellaro_installer_key ''
    set -g __pellaro_installer_target ''
    set -l value 0
    for word in (commandline -opc)[2..-1]
        if test $value = 1
            set value 0
            continue
        end
        set -l name (string split -m 1 = -- $word)[1]
        set -l kind (__pellaro_installer_option "$__pellaro_installer_key" "$name")
        if test -n "$kind"
            if test "$kind" = value; and test "$name" = "$word"
                set value 1
            end
            continue
        end
        if test "$__pellaro_installer_key" = @HELP@
            set -l next (__pellaro_installer_command "$__pellaro_installer_target" "$word")
            test -n "$next"; and set __pellaro_installer_target $next
        else
            set -l next (__pellaro_installer_command "$__pellaro_installer_key" "$word")
            test -n "$next"; and set __pellaro_installer_key $next
        end
    end
end

function __pellaro_installer_is
    __pellaro_installer_walk
    test "$__pellaro_installer_key" = "$argv[1]"
end

function __pellaro_installer_helps
    __pellaro_installer_walk
    test "$__pellaro_installer_key" = @HELP@; and test "$__pellaro_installer_target" = "$argv[1]"
end

complete -c pellaro-installer -f
)";

std::string fish_names(const OptionDoc& option, std::string_view flag_short,
                       std::string_view flag_long) {
    std::vector<std::string> parts;
    for (const std::string& name : option.names) {
        if (name.starts_with("--")) {
            parts.push_back(std::string(flag_long) + " " + name.substr(2));
        } else {
            parts.push_back(std::string(flag_short) + " " + name.substr(1));
        }
    }
    return util::join(parts, " ");
}

std::string fish_value(const OptionDoc& option) {
    switch (option.kind) {
        case ValueKind::none:
            return "";
        case ValueKind::directory:
            return " -x -a '(__fish_complete_directories)'";
        case ValueKind::file:
            return " -r -F";
        case ValueKind::choice:
            return " -x -a " + fish_quoted(util::join(option.accepted, " "));
        case ValueKind::command:
        case ValueKind::text:
            break;
    }
    return " -x";
}

std::string fish_rules(const CommandDoc& top) {
    const std::string rule = "complete -c pellaro-installer -n ";
    std::string out;
    for (const CommandDoc* command : all_commands(top)) {
        const std::string is = "__pellaro_installer_is " + fish_quoted(key_of(*command));
        const std::string helps = "__pellaro_installer_helps " + fish_quoted(key_of(*command));
        out += "\n# " + (command->path.empty() ? std::string(k_program) : key_of(*command)) + "\n";
        for (const OptionDoc& option : command->options) {
            // fish asks the rule of an option again for its value: only a flag can drop out
            // once it has been given.
            std::string condition = is;
            if (option.kind == ValueKind::none) {
                condition += "; and not __fish_seen_argument " + fish_names(option, "-s", "-l");
            }
            out += rule + fish_quoted(condition) + " " + fish_names(option, "-s", "-l") +
                   fish_value(option) + " -d " + fish_quoted(without_full_stop(option.help)) + "\n";
        }
        for (const CommandDoc& sub : command->subcommands) {
            for (const std::string& name : sub.names()) {
                std::string what = name.starts_with("--") ? "-l " + name.substr(2) : "-a " + name;
                out += rule + fish_quoted(is) + " " + what + " -d " +
                       fish_quoted(without_full_stop(sub.about)) + "\n";
                if (!name.starts_with("-")) {
                    out += rule + fish_quoted(helps) + " -a " + name + " -d " +
                           fish_quoted(without_full_stop(sub.about)) + "\n";
                }
            }
        }
    }
    return out;
}

// --- bash and zsh: one script, in the syntax of each

struct CaseShell {
    std::string_view first_lines;  // up to the generated note
    std::string_view prefix;       // of the script's function names
    std::string_view indent;       // of a case statement inside a function
    const CaseStyle& style;
    std::string (*lists)(const CommandDoc& top);
    std::string_view main;
};

constexpr CaseShell k_bash = {"# bash completion for pellaro-installer\n# ",
                              "_pellaro_installer",
                              "    ",
                              k_bash_style,
                              bash_lists,
                              k_bash_main};
constexpr CaseShell k_zsh = {
    "#compdef pellaro-installer\n# zsh completion for pellaro-installer\n# ",
    "_pellaro-installer",
    "  ",
    k_zsh_style,
    zsh_lists,
    k_zsh_main};

std::string case_shell_completion(const CommandDoc& top, const CaseShell& shell) {
    const std::string prefix(shell.prefix);
    const std::string indent(shell.indent);
    return std::string(shell.first_lines) + std::string(k_generated_note) +
           "\n\n"
           "# Sets REPLY to the command that word $2 selects below command $1, or to nothing.\n" +
           prefix + "_command() {\n" + indent + "case \"$1|$2\" in\n" +
           command_cases(top, shell.style) + indent +
           "esac\n}\n\n"
           "# Sets REPLY to \"ID KIND\" for option $2 of command $1 (KIND: flag, directory, "
           "file,\n# text or words:VALUES), or to nothing.\n" +
           prefix + "_option() {\n" + indent + "case \"$1|$2\" in\n" +
           option_cases(top, shell.style) + indent + "esac\n}\n\n" + shell.lists(top) +
           fill(std::string(shell.main), quoted(help_key(top)));
}

}  // namespace

std::string bash_completion(const CommandDoc& top) {
    return case_shell_completion(top, k_bash);
}

std::string zsh_completion(const CommandDoc& top) {
    return case_shell_completion(top, k_zsh);
}

std::string fish_completion(const CommandDoc& top) {
    const std::string help = fish_quoted(help_key(top));
    return "# fish completion for pellaro-installer\n# " + std::string(k_generated_note) +
           "\n\n"
           "# Prints the command that word $argv[2] selects below command $argv[1], if any.\n"
           "function __pellaro_installer_command\n    switch \"$argv[1]|$argv[2]\"\n" +
           fish_command_cases(top) +
           "    end\nend\n\n"
           "# Prints \"flag\" or \"value\" when word $argv[2] is an option of command $argv[1].\n"
           "function __pellaro_installer_option\n    switch \"$argv[1]|$argv[2]\"\n" +
           fish_option_cases(top) + "    end\nend\n\n" + fill(std::string(k_fish_walk), help) +
           fish_rules(top);
}

}  // namespace pellaro::cli::docs
