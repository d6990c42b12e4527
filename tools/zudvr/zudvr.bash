# Bash completion for zudvr.  Commands and options come from zudvr's own
# help, and function names from `zudvr config list`, so completion follows
# the tool as it grows.  Installed as share/bash-completion/completions/zudvr;
# or: source zudvr.bash

declare -gA _zudvr_help_cache

# "sub NAME", "opt NAME" and "val NAME" (an option taking a value) lines for
# the command path given.
_zudvr_words() {
    local key="$_zudvr_tool $*"
    if [[ -z ${_zudvr_help_cache[$key]+set} ]]; then
        _zudvr_help_cache[$key]=$("$_zudvr_tool" "$@" --help 2>/dev/null | awk '
            /^Subcommands:/ { mode = "sub"; next }
            /^Options:/     { mode = "opt"; next }
            /^[^ ]/ || /^$/ { mode = "" }
            mode == "sub" && /^  [^ -]/ { print "sub " $1 }
            mode == "opt" && /^  -/ {
                kind = ($2 ~ /^[A-Z]+(:[A-Z]+)?(=.*)?$/) ? "val" : "opt"
                n = split($1, names, ",")
                for (i = 1; i <= n; i++) print kind " " names[i]
            }')
    fi
    printf '%s\n' "${_zudvr_help_cache[$key]}"
}

_zudvr() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    _zudvr_tool=${COMP_WORDS[0]}
    COMPREPLY=()

    # The command path so far, and the positional words after it.
    local -a path=() positional=()
    local i word words skip=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip)); then skip=0; continue; fi
        words=$(_zudvr_words "${path[@]}")
        if [[ $word == -* ]]; then
            grep -qx "val ${word%%=*}" <<<"$words" && [[ $word != *=* ]] && skip=1
        elif grep -qx "sub $word" <<<"$words"; then
            path+=("$word")
        else
            positional+=("$word")
        fi
    done
    words=$(_zudvr_words "${path[@]}")

    if [[ $prev == -* ]] && grep -qx "val $prev" <<<"$words"; then
        case $prev in
            --host) COMPREPLY=($(compgen -A hostname -- "$cur")) ;;
            --out | --file | --in | --send | --receive) COMPREPLY=($(compgen -f -- "$cur")) ;;
            --channel) COMPREPLY=($(compgen -W "$(seq 0 16)" -- "$cur")) ;;
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(awk '$1 != "sub" { print $2 }' <<<"$words")" -- "$cur"))
        return
    fi
    if [[ ${path[*]} == "config get" || ${path[*]} == "config set" ]] && ((${#positional[@]} == 0)); then
        COMPREPLY=($(compgen -W "$("$_zudvr_tool" config list --json 2>/dev/null |
            grep -o "\"name\":\"[A-Za-z0-9_]*\",\"call\":\"${path[1]}\"" | cut -d'"' -f4)" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$(awk '$1 == "sub" { print $2 }' <<<"$words")" -- "$cur"))
}

complete -o default -F _zudvr zudvr
