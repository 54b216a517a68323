# bash completion for servoprog-cli                        -*- shell-script -*-

_servoprog_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --adapters | --timeout | --count | --servo | --since | --limit)
            return
            ;;
        --command)
            COMPREPLY=($(compgen -W "read write default flash program restore" -- "$cur"))
            return
            ;;
        --csv)
            _filedir csv
            return
            ;;
        --family)
            COMPREPLY=($(compgen -W "850 855 760" -- "$cur"))
            return
            ;;
        --adapter)
            # The adapters' port names and paths, the first two columns of the list.
            COMPREPLY=($(compgen -W "$(servoprog-cli list 2>/dev/null | awk '{print $1, $2}')" -- "$cur"))
            return
            ;;
        -o | --output | --backup)
            _filedir '@(svo|json)'
            return
            ;;
        --log)
            _filedir
            return
            ;;
        --backup-dir)
            _filedir -d
            return
            ;;
    esac
    $split && return

    # The command is the first word that is neither an option nor an option's value; global
    # options may stand on either side of it.
    local i command="" operands=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --adapters | --adapter | --timeout | --count | -o | --output | --backup | --backup-dir | --family | \
                --servo | --since | --command | --limit | --csv | --log) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((operands++))
                fi
                ;;
        esac
    done

    if [[ $cur == -* ]]; then
        local options="--simulate --adapters --adapter --json --quiet --timeout --no-history -h --help --version"
        case $command in
            read) options+=" -o --output" ;;
            default) options+=" --yes --dry-run" ;;
            flash) options+=" --yes --backup --backup-dir --force --no-backup --dry-run" ;;
            write) options+=" --force --backup --backup-dir --dry-run" ;;
            program) options+=" --count --force --backup-dir --dry-run --bell --stop-on-failure --log" ;;
            set) options+=" --dry-run" ;;
            diff) options+=" --family" ;;
            convert) options+=" --family" ;;
            history) options+=" --servo --since --command --limit --csv --forget --yes" ;;
            restore) options+=" --yes --force --backup --backup-dir --dry-run" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        "")
            COMPREPLY=($(compgen -W "list info read write default diff convert flash program history restore get set help" -- "$cur"))
            ;;
        history)
            ((operands == 0)) && COMPREPLY=($(compgen -W "show export" -- "$cur"))
            ;;
        help)
            ((operands == 0)) && COMPREPLY=($(compgen -W "list info read write default diff convert flash program history restore get set" -- "$cur"))
            ;;
        write | program)
            ((operands == 0)) && _filedir '@(svo|json)'
            ;;
        convert)
            ((operands < 2)) && _filedir '@(svo|json)'
            ;;
        diff)
            if ((operands < 2)); then
                _filedir '@(svo|json)'
                COMPREPLY+=($(compgen -W servo -- "$cur"))
            fi
            ;;
        flash)
            ((operands == 0)) && _filedir sfw
            ;;
    esac
} &&
    complete -F _servoprog_cli servoprog-cli
