# Bash completion for quillet(1): commands, their options, file names for
# documents and folders, and field names and choices as the plug-in itself
# lists them (`quillet fields --json`, run at completion time with the same
# quillet and --plugin as the command line), so they always match the
# plug-in that will be asked. Needs nothing from the bash-completion package.

# The fields as `quillet fields --json` gives them, one object per line.
# Prints nothing when the plug-in cannot be loaded.
_quillet_field_table() {
    local tool=$1
    shift
    case $tool in
        "~"/*) tool=$HOME/${tool#"~/"} ;;
    esac
    "$tool" "$@" fields --json 2>/dev/null | sed 's/},{/}\n{/g'
}

# The names of the fields, one per line.
_quillet_field_names() {
    local line
    while IFS= read -r line; do
        [[ $line == *'"name":"'* ]] || continue
        line=${line#*\"name\":\"}
        printf '%s\n' "${line%%\"*}"
    done < <(_quillet_field_table "$@")
}

# The choices of the field $1 (named as quillet accepts it: by name in any
# letter case, or by number), one per line; nothing for other kinds of field.
_quillet_field_choices() {
    local field=${1,,} line name index choices
    shift
    while IFS= read -r line; do
        name=${line#*\"name\":\"}
        name=${name%%\"*}
        index=${line#*\"index\":}
        index=${index%%[,\}]*}
        [[ ${name,,} == "$field" || $index == "$field" ]] || continue
        [[ $line == *'"choices":["'* ]] || return 0
        choices=${line#*\"choices\":\[\"}
        choices=${choices%%\"\]*}
        while [[ $choices == *'","'* ]]; do
            printf '%s\n' "${choices%%\",\"*}"
            choices=${choices#*\",\"}
        done
        printf '%s\n' "$choices"
        return 0
    done < <(_quillet_field_table "${@}")
}

# A word of the command line as the user means it, in _quillet_text:
# without its quotes and backslash escapes. _quillet_quote is the quote it
# opens and leaves open (the word being completed), if any.
_quillet_unquote() {
    local word=$1
    _quillet_quote=
    case $word in
        \"*\" | \'*\') word=${word:1:${#word}-2} ;;
        \"*) _quillet_quote=\" word=${word#\"} ;;
        \'*) _quillet_quote=\' word=${word#\'} ;;
        *) word=${word//\\/} ;;
    esac
    _quillet_text=$word
}

# Adds to COMPREPLY the lines of $2 that begin with the word being completed
# (letter case aside, as quillet reads names), quoted as the shell needs:
# with backslashes outside quotes, as they are inside an opened quote. With
# $1 = raw they are left for readline to quote (file name completion).
_quillet_add_words() {
    local how=$1 candidates=$2 word lower=${_quillet_text,,}
    while IFS= read -r word; do
        [[ -n $word && ${word,,} == "$lower"* ]] || continue
        if [[ $how == raw || -n $_quillet_quote ]]; then
            COMPREPLY+=("$word")
        else
            COMPREPLY+=("$(printf '%q' "$word")")
        fi
    done <<< "$candidates"
}

_quillet_add_files() {
    local file
    compopt -o filenames 2>/dev/null
    while IFS= read -r file; do
        [[ -n $file ]] && COMPREPLY+=("$file")
    done < <(compgen -f -- "$_quillet_text")
}

_quillet() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= option=
    local -a words=("${COMP_WORDS[@]:0:COMP_CWORD}") plugin=()
    local tool=${COMP_WORDS[0]} command= i=1 word
    COMPREPLY=()
    _quillet_unquote "$cur"

    # Bash splits "--option=value" at the "=": the option whose value is
    # being completed is the word before it.
    if ((COMP_CWORD >= 2)) && [[ ${words[COMP_CWORD - 1]} == = ]]; then
        option=${words[COMP_CWORD - 2]}
    elif [[ $cur == = ]]; then
        option=${words[COMP_CWORD - 1]}
        _quillet_text=
    elif ((COMP_CWORD >= 1)); then
        prev=${words[COMP_CWORD - 1]}
        [[ $prev == -* ]] && option=$prev
    fi

    # The global options before the command; --plugin goes to every run of
    # quillet made here.
    while ((i < COMP_CWORD)); do
        word=${words[i]}
        case $word in
            --plugin)
                if [[ ${words[i + 1]} == = ]]; then
                    plugin=(--plugin "${words[i + 2]}")
                    ((i += 3))
                else
                    plugin=(--plugin "${words[i + 1]}")
                    ((i += 2))
                fi
                ;;
            -*) ((i++)) ;;
            *)
                command=$word
                ((i++))
                break
                ;;
        esac
    done
    local -a run=("$tool" "${plugin[@]}")

    case $option in
        --plugin | --from)
            _quillet_add_files
            return 0
            ;;
        --field)
            _quillet_add_words quoted "$(_quillet_field_names "${run[@]}")"
            return 0
            ;;
        --json-keys)
            _quillet_add_words quoted snake
            return 0
            ;;
        -j | --jobs | --author)
            return 0
            ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            _quillet_add_words quoted $'-h\n--help\n--version\n--plugin'
        else
            _quillet_add_words quoted $'fields\nshow\nset\nprotect\nrename-author\ninspect\nscrub'
        fi
        return 0
    fi

    # After "--" every word is a document, a field or a value.
    local ended=0 j
    for ((j = i; j < COMP_CWORD; j++)); do
        [[ ${words[j]} == -- ]] && ended=1
    done
    if [[ $cur == -* && $ended == 0 ]]; then
        local walk=$'-r\n--recursive\n--follow-links'
        local options
        case $command in
            fields) options=--json ;;
            show) options=$'--field\n--csv\n--json\n--json-keys\n--utc\n-j\n--jobs\n'$walk ;;
            set) options=$'--clear\n--from\n--dry-run\n--\n'$walk ;;
            protect) options=$'--dry-run\n'$walk ;;
            rename-author) options=$'--all\n--dry-run\n'$walk ;;
            inspect) options=$'--json\n'$walk ;;
            scrub) options=$'--author\n--dates\n--properties\n--comments\n--accept-changes\n--dry-run\n'$walk ;;
        esac
        _quillet_add_words quoted $'-h\n--help\n'"$options"
        return 0
    fi

    case $command in
        show | inspect | scrub | rename-author)
            _quillet_add_files
            ;;
        protect)
            _quillet_add_files
            _quillet_add_words raw $'No protection\nRead-only\nFilling in forms\nComments\nTracked changes'
            ;;
        set)
            _quillet_complete_set "$i"
            ;;
    esac
    return 0
}

# set PATH... [--] FIELD VALUE [FIELD VALUE...], or PATH... FIELD with
# --clear: the documents are the words that name existing files, until the
# first that does not or "--"; then fields and values alternate.
_quillet_complete_set() {
    local first=$1 j word clear=0 ended=0 paths=0 after=-1 field=
    for ((j = first; j < COMP_CWORD; j++)); do
        word=${words[j]}
        if ((ended == 0)); then
            case $word in
                --from) return 0 ;;
                --clear) clear=1 && continue ;;
                --) ended=1 after=0 && continue ;;
                -*) continue ;;
            esac
        fi
        _quillet_unquote "$word"
        if ((after < 0)); then
            case $_quillet_text in
                "~"/*) _quillet_text=$HOME/${_quillet_text#"~/"} ;;
            esac
            if [[ -e $_quillet_text ]]; then
                ((paths++))
                continue
            fi
            after=0
        fi
        ((after % 2 == 0)) && field=$_quillet_text
        ((after++))
    done
    _quillet_unquote "$cur"

    if ((after < 0)); then
        # Still among the documents: the next word may be one more, or the
        # first field.
        _quillet_add_files
        ((paths > 0)) && _quillet_add_words raw "$(_quillet_field_names "${run[@]}")"
    elif ((clear == 1 || after % 2 == 0)); then
        _quillet_add_words quoted "$(_quillet_field_names "${run[@]}")"
    else
        _quillet_add_words quoted "$(_quillet_field_choices "$field" "${run[@]}")"
    fi
}

complete -F _quillet quillet
