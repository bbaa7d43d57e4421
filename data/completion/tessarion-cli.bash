# Bash completion for tessarion-cli: its commands, each command's options (read from the
# command's own --help, so they never drift apart), the names of --set (from
# `tessarion-cli properties`) and file names where a file is expected.
#
#   source data/completion/tessarion-cli.bash

# The commands, from the program's help.
_tessarion_cli_commands() {
    "$1" --help 2>/dev/null | sed -n '/^commands:/,/^$/{s/^  \([a-z][a-z-]*\) .*/\1/p}'
}

# One line per option of a command: its names (comma-separated) and, after a tab, the name
# of its value ("" for a switch, "X Y" for two values).
_tessarion_cli_options() {
    local line head
    while IFS= read -r line; do
        [[ $line == "  -"* ]] || continue
        line=${line#  }
        head=${line%%  *}
        if [[ $head == *" "* ]]; then
            printf '%s\t%s\n' "${head%% *}" "${head#* }"
        else
            printf '%s\t\n' "$head"
        fi
    done < <("$1" "$2" --help 2>/dev/null)
}

_tessarion_cli_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$1"))
}

_tessarion_cli() {
    local prog=${COMP_WORDS[0]}
    COMPREPLY=()

    # Bash splits "Name=Value" at "=" (it is in COMP_WORDBREAKS): join the pieces again.
    local -a words=()
    local cword=0 i w
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        w=${COMP_WORDS[i]}
        if ((${#words[@]} > 1)) && [[ $w == "=" || ${COMP_WORDS[i - 1]} == "=" ]]; then
            words[${#words[@]} - 1]+=$w
        else
            words+=("$w")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    local cur=${words[cword]}

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$(_tessarion_cli_commands "$prog") help --help --version" -- "$cur"))
        return 0
    fi
    local command=${words[1]}
    if [[ $command == help ]]; then
        ((cword == 2)) && COMPREPLY=($(compgen -W "$(_tessarion_cli_commands "$prog")" -- "$cur"))
        return 0
    fi

    # The options of the command and the number of values each takes.
    local -A takes=() valueName=()
    local names value name all=""
    local -a parts
    while IFS=$'\t' read -r names value; do
        IFS=, read -ra parts <<<"$names"
        for name in "${parts[@]}"; do
            all+=" $name"
            read -ra w <<<"$value"
            takes[$name]=${#w[@]}
            valueName[$name]=$value
        done
    done < <(_tessarion_cli_options "$prog" "$command")

    # Is the word a value of an option before it?
    local option="" index=0 n
    for ((i = 2; i < cword; i++)); do
        n=${takes[${words[i]}]:-0}
        if ((n > 0)); then
            if ((cword <= i + n)); then
                option=${words[i]}
                index=$((cword - i - 1))
                break
            fi
            ((i += n))
        fi
    done

    if [[ -n $option ]]; then
        local kind
        read -ra w <<<"${valueName[$option]}"
        kind=${w[index]}
        if [[ $option == --set ]]; then
            if [[ $cur == *=* ]]; then
                # A setting's name is typed: offer True and False for a switch.
                local setting=${cur%%=*} type
                type=$("$prog" properties 2>/dev/null | awk -v n="$setting" 'tolower($1) == tolower(n) { print $2; exit }')
                if [[ $type == Boolean ]]; then
                    local prefix=$setting=
                    [[ $COMP_WORDBREAKS == *=* ]] && prefix=""
                    COMPREPLY=($(compgen -W "${prefix}True ${prefix}False" -- "${prefix}${cur#*=}"))
                fi
            else
                COMPREPLY=($(compgen -S = -W "$("$prog" properties 2>/dev/null | awk '{ print $1 }')" -- "$cur"))
                compopt -o nospace 2>/dev/null
            fi
        elif [[ $kind == DIR ]]; then
            local IFS=$'\n'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
        elif [[ $kind == *FILE* || $kind == IMG || $kind == OUT || $kind == *.* ]]; then
            _tessarion_cli_files "$cur"
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$all" -- "$cur"))
    elif "$prog" "$command" --help 2>/dev/null | grep -q '^arguments:'; then
        _tessarion_cli_files "$cur"
    else
        COMPREPLY=($(compgen -W "$all" -- "$cur"))
    fi
    return 0
}

complete -F _tessarion_cli tessarion-cli
